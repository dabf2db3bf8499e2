// HM618S02 "Working with Plant Types": adds a plant type, or changes or deletes the type that the
// list screen made current in plantgrp. Opened with true to add, false to work on the current
// record. A changed code is carried to the plants and species that had the old one; a deleted type
// is cleared from its plants. Every write goes to the tables at once.
//
// The screen keeps the record number of the type it loaded (recnum) with its code and name as
// stored (ogroup, ogroupname); Save Changes and Delete go to that record. Everything is refused
// before the first record is written: blank and duplicate entries, text the tables cannot store, a
// question not answered Yes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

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

    uint32_t recnum() const { return recnum_; }
    const std::string& ogroup() const { return ogroup_; }
    const std::string& ogroupname() const { return ogroupname_; }

protected:
    void buildControls() override;
    void setup() override;

private:
    // The two boxes, trimmed at both ends; false (with the message, the cursor in the box) when one
    // is blank or holds text the tables cannot store.
    bool takeEntries(std::string& name, std::string& code);
    void warn(const char* text, const char* title);

    std::unique_ptr<Ui::HM618S02> form_;
    bool adding_;
    uint32_t recnum_ = 0;
    std::string ogroup_, ogroupname_;
};

}  // namespace hm618
