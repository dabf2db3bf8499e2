// HM641S01 "Origins for Specimens": the list screen of HM641, modal. Lists every origin by its
// description; ADD a new Origin opens the work screen HM641S02 for adding, Edit and a double-click
// open it on the selected origin. The list is rebuilt after every visit to the work screen.
#pragma once
#include "ui/shell.h"

#include <memory>

namespace Ui {
class HM641S01;
}

namespace hm641 {

// The program as the shell runs it: code, version, modal list screen, tables, the outcome record.
const ui::Program& program();

class HM641S01 : public ui::ListScreen {
    Q_OBJECT
public:
    explicit HM641S01(rt::Session& s, QWidget* parent = nullptr);
    ~HM641S01() override;

    // Rebuilds ORIGS from origins and refreshes the list; the selected row number stays.
    void fillORIGS();
    const rt::VarArray& origs() const { return origs_; }

    void addNew();
    void edit();
    void doubleClick();

protected:
    void buildControls() override;
    void setup() override;

private:
    // Opens the work screen on the selected origin (nothing when none or "None" is selected).
    void openSelected(bool fromEdit);

    std::unique_ptr<Ui::HM641S01> form_;
    rt::VarArray origs_;
};

}  // namespace hm641
