/*
 * Builds two-column arrays of text and record number, shows them in a list box and turns the
 * selected row back into a record number. Rows count from 1 in the arrays and in these functions
 * but from 0 in Qt, and selectedRow and selectRow convert between them.
 */
#include "ui/picklist.h"

#include <algorithm>

#include "xbase/workarea.h"

namespace ui {

rt::VarArray pickList(const std::vector<std::pair<std::string, double>>& rows, double placeholder) {
    rt::VarArray a(std::max<int>(1, static_cast<int>(rows.size())), 2);
    if (rows.empty()) {
        a.at(1, 1) = xb::Value::str("None");
        a.at(1, 2) = xb::Value::number(placeholder);
        return a;
    }
    int r = 1;
    for (const auto& [text, recno] : rows) {
        a.at(r, 1) = xb::Value::str(text);
        a.at(r, 2) = xb::Value::number(recno);
        ++r;
    }
    return a;
}

rt::VarArray& fillPickList(rt::Session& s, std::string_view name,
                           const std::vector<std::pair<std::string, double>>& rows, double placeholder) {
    rt::VarArray& a = s.vars.declareArray(name, 1, 2);
    a = pickList(rows, placeholder);
    return a;
}

void showPickList(QListWidget* box, const rt::VarArray& a) {
    // Read before clear, which drops the selection. If row 3 was selected and the new list has two
    // rows, nothing is selected again.
    const int row = selectedRow(box);
    box->clear();
    for (int r = 1; r <= a.rows; ++r) box->addItem(QString::fromStdString(xb::rtrim(a.at(r, 1).asText())));
    if (row > 0 && row <= a.rows) selectRow(box, row);
}

int selectedRow(const QListWidget* box) {
    const QListWidgetItem* item = box->currentItem();
    // A current item need not be selected, so both are checked.
    return item && item->isSelected() ? box->row(item) + 1 : 0;
}

void selectRow(QListWidget* box, int row) {
    if (row >= 1 && row <= box->count()) box->setCurrentRow(row - 1);
}

uint32_t selectedRecno(const QListWidget* box, const rt::VarArray& a, double placeholder) {
    const int row = selectedRow(box);
    // The box may show more rows than A now holds if A was refilled without showing it again.
    if (row == 0 || row > a.rows) return 0;
    const double key = a.at(row, 2).asNumber();
    if (key == placeholder) return 0;
    return static_cast<uint32_t>(key);
}

}  // namespace ui
