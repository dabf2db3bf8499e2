// HM620S03 "Genera in a Family": the genera of the family that the family list made current, the
// notes of the family and of a genus, and the ways to attach genera (HM620S04 to pick a genus,
// HM620S05 to correct the family of a listed one).
//
// The family is taken when the screen opens (its record number, orecno, and name): the family notes
// go back to that record whatever the other screens did to the current record of families meanwhile,
// and a genus's notes to the genus the editor was opened on; each only while the record stands as it
// was loaded (common/loaded.h). A genus gone meanwhile fills the list again; the family gone closes
// the screen (the family list is filled again).
#pragma once
#include <cstdint>

#include "common/loaded.h"
#include "ui/template.h"

#include <memory>

namespace Ui {
class HM620S03;
}

namespace hm620 {

class HM620S03 : public ui::Screen {
    Q_OBJECT
public:
    explicit HM620S03(rt::Session& s, QWidget* parent = nullptr);
    ~HM620S03() override;

    // Rebuilds gens and refreshes the list, row 1 selected.
    void fillgens();
    int selectedRow() const;
    void selectRow(int row);

    void familyNotes();
    void genusNotes();
    void addGenus();
    void makeCorrection();

    uint32_t orecno() const { return family_.recno(); }

protected:
    void buildControls() override;
    void setup() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // The gendata record of the selected row; 0 with the message when none or the "None" row.
    uint32_t selectedGenus(const char* noneSelected, const char* noneTitle, const char* noneRow,
                           const char* noneRowTitle);
    void hint(const char* text, const char* title);
    // Opens a child with family and familycd kept and put back afterwards, then fills the list.
    void openKeepingFamily(ui::Screen* child);

    std::unique_ptr<Ui::HM620S03> form_;
    rt::LoadedRecord family_;
    QPoint dragStart_;
};

}  // namespace hm620
