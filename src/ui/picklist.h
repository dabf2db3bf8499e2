// Pick lists: the two-column arrays (display text, key) that the list screens show in a list box.
// Row 1 is a placeholder ("None") keyed by a no-record marker when the filler found nothing; the
// actions of a list treat a row keyed by the marker as no selection.
#pragma once
#include <QListWidget>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/session.h"

namespace ui {

// A pick list from ROWS (text, record number); the single row "None" keyed by PLACEHOLDER when ROWS
// is empty.
rt::VarArray pickList(const std::vector<std::pair<std::string, double>>& rows, double placeholder);
// Rebuilds the public pick list NAME the same way.
rt::VarArray& fillPickList(rt::Session& s, std::string_view name,
                           const std::vector<std::pair<std::string, double>>& rows, double placeholder);

// Shows the first column of A in BOX (texts right-trimmed); the selected row number is kept when
// the list still has it.
void showPickList(QListWidget* box, const rt::VarArray& a);
// The selected row (1-based), 0 when none is selected.
int selectedRow(const QListWidget* box);
void selectRow(QListWidget* box, int row);
// The record number keyed by the selected row of BOX over A; 0 when no row is selected, the row is
// past the end of A or it is keyed by PLACEHOLDER.
uint32_t selectedRecno(const QListWidget* box, const rt::VarArray& a, double placeholder);

}  // namespace ui
