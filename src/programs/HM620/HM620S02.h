// HM620S02 "Working with Plant Families": adds a family, gives the loaded family a new name, deletes
// it (its genera lose their family code), and edits its notes. Opened with true to add a family,
// false to work on the current record of families. Every write goes to the table at once.
//
// The screen keeps the record number of the family it loaded or added (recnum); the notes and the
// delete go to that record whatever other lookups did to the current record of families meanwhile.
#pragma once
#include <QString>
#include <cstdint>
#include <string>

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

    uint32_t recnum() const { return recnum_; }
    const std::string& ofamily() const { return ofamily_; }
    const std::string& ofamilycd() const { return ofamilycd_; }

protected:
    void buildControls() override;
    void setup() override;

private:
    void showChanging();
    void showNotes(const std::string& notes);
    // The name in the box, as the user typed it; false (with the message) when it is blank.
    bool takeName(std::string& name);
    void warn(const char* text, const char* title);
    // The loaded family is still there, not deleted and under the name loaded; it is current then.
    bool loadedRecordStands(xb::WorkArea& f);

    std::unique_ptr<Ui::HM620S02> form_;
    bool adding_;
    uint32_t recnum_ = 0;
    std::string ofamily_, ofamilycd_;
};

}  // namespace hm620
