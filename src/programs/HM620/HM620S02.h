// HM620S02 "Working with Plant Families": adds a family, gives the loaded family a new name, deletes
// it (its genera lose their family code), and edits its notes. Opened with true to add a family,
// false to work on the current record of families. Every write goes to the table at once.
//
// The screen keeps the family it loaded or added (its record number and name as stored); Save
// Changes, the notes and the delete go to that record whatever other lookups did to the current
// record of families meanwhile, and only while it stands as it was loaded (common/loaded.h).
#pragma once
#include <QString>
#include <cstdint>
#include <string>

#include "common/loaded.h"
#include "ui/template.h"

#include <memory>

namespace Ui {
class HM620S02;
}

namespace hm620 {

class HM620S02 : public ui::Screen {
    Q_OBJECT
public:
    HM620S02(rt::Session& s, bool adding, QWidget* parent = nullptr);
    ~HM620S02() override;

    void add();
    void saveChanges();
    void deleteFamily();
    void editNotes();

    uint32_t recnum() const { return loaded_.recno(); }
    const std::string& ofamily() const { return loaded_.text("family"); }
    const std::string& ofamilycd() const { return ofamilycd_; }

protected:
    void buildControls() override;
    void setup() override;

private:
    void showChanging();
    void showNotes(const std::string& notes);
    // The name in the box, trimmed (as stored when left as loaded); false (with the message) when
    // it is blank or holds text the table cannot store.
    bool takeName(std::string& name);
    void warn(const char* text, const char* title);

    std::unique_ptr<Ui::HM620S02> form_;
    bool adding_;
    rt::LoadedRecord loaded_;
    std::string ofamilycd_;
};

}  // namespace hm620
