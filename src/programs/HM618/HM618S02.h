// HM618S02 "Working with Plant Types": adds a plant type, or changes or deletes the type that the
// list screen made current in plantgrp. Opened with true to add, false to work on the current
// record. A changed code is carried to the plants and species that had the old one; a deleted type
// is cleared from its plants. Every write goes to the tables at once.
//
// The screen keeps the record number of the type it loaded with its code and name as stored (ogroup,
// ogroupname); Save Changes and Delete go to that record while it stands as it was loaded
// (common/loaded.h), the duplicate tests under the same lock. Everything is refused before the
// first record is written: blank and duplicate entries, text the tables cannot store, a question
// not answered Yes, a type another user deleted or changed meanwhile.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "common/loaded.h"
#include "ui/template.h"

namespace Ui {
class HM618S02;
}

namespace hm618 {

class HM618S02 : public ui::Screen {
    Q_OBJECT
public:
    HM618S02(rt::Session& s, bool adding, QWidget* parent = nullptr);
    ~HM618S02() override;

    void add();
    void saveChanges();
    void deleteType();
    void showPlants();

    uint32_t recnum() const { return loaded_.recno(); }
    const std::string& ogroup() const { return ogroup_; }
    const std::string& ogroupname() const { return ogroupname_; }

protected:
    void buildControls() override;
    void setup() override;

private:
    // The two boxes, trimmed at both ends; false (with the message, the cursor in the box) when one
    // is blank or holds text the tables cannot store.
    bool takeEntries(std::string& name, std::string& code);
    // The refusal (titled TITLE) of a name or code another type has, of those that are new.
    std::optional<rt::Refusal> duplicate(const std::string& name, const std::string& code, const char* title);
    void warn(const char* text, const char* title);

    std::unique_ptr<Ui::HM618S02> form_;
    bool adding_;
    rt::LoadedRecord loaded_;
    std::string ogroup_, ogroupname_;
};

}  // namespace hm618
