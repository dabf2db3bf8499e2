// HM611S01 "Plant Care Classifications": the list screen of HM611, modeless. Lists every care
// classification; ADD New Topic opens the work screen HM611S02 to add, Edit and a double-click open
// it on the chosen classification, Merge opens the merge screen HM611S03 with it as the source. The
// list is rebuilt whole after every child screen. The user-guide label opens the screen's page
// (UG611S0101) and, by its right-click menu, the user-guide options screen HM100S68.
#pragma once
#include "ui/shell.h"

#include <memory>
#include <string>

namespace Ui {
class HM611S01;
}

namespace hm611 {

// Sets the widths of the column headings TODO and DONE above LIST so that they stand over the
// columns of the row text in the list's font (25 characters and " - " each).
void alignHeadings(const QWidget* list, QWidget* todo, QWidget* done);

// The program as the shell runs it: code, version, modeless list screen, tables, its variables.
const ui::Program& program();

class HM611S01 : public ui::ListScreen {
    Q_OBJECT
public:
    explicit HM611S01(rt::Session& s, QWidget* parent = nullptr);
    ~HM611S01() override;

    // Rebuilds BM from cultures and refreshes the list; the selected row number stays when it
    // still exists, else nothing is selected.
    void fillBM();
    // The selected row (1-based), 0 when none.
    int selectedRow() const;
    void selectRow(int row);

    void addNew();
    void edit();
    void openSelected();  // the double-click
    void merge();

protected:
    void buildControls() override;
    void setup() override;
    void showEvent(QShowEvent* e) override;

private:
    // The code of the selected row, empty when none is selected or it is the "None" row.
    std::string selectedCode() const;
    // culturecd set and cultures positioned on CODE; false (with the wait window) when it is gone.
    bool positionOn(const std::string& code);
    std::unique_ptr<Ui::HM611S01> form_;
};

}  // namespace hm611
