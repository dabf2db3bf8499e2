// HM620S01 "Plant Family Names": the list screen of HM620. Lists every family in alphabetical order;
// ADD a new Family and Edit open the family work screen HM620S02, a double-click the genera of the
// family HM620S03. The list is rebuilt whole after every child screen.
#pragma once
#include "ui/shell.h"

#include <memory>

namespace Ui {
class HM620S01;
}

namespace hm620 {

// The program as the shell runs it: code, version, modal list screen, tables, its variables.
const ui::Program& program();

class HM620S01 : public ui::ListScreen {
    Q_OBJECT
public:
    explicit HM620S01(rt::Session& s, QWidget* parent = nullptr);
    ~HM620S01() override;

    // Rebuilds BM from families and refreshes the list; the selected row number stays.
    void fillBM();
    // The selected row (1-based), 0 when none.
    int selectedRow() const;
    void selectRow(int row);

    void addNew();
    void edit();
    void openGenera();

protected:
    void buildControls() override;
    void setup() override;

private:
    // The record number of the selected row, 0 when none is selected or it is the "None" row.
    uint32_t selectedRecno() const;
    std::unique_ptr<Ui::HM620S01> form_;
};

}  // namespace hm620
