// The read-only browse window: a table of chosen columns of one work area, in the area's current
// order, opened at its current record, with no appending, editing or deleting. It returns when the
// user closes it and leaves current the record on which the user left it (the end of the table
// when it opened there and the user chose no row).
//
// The window keeps its column widths, column order, size and position under a preference name in
// the run time's resource file (K6COMMON::kResourceFile in `progspath`, a table with its memo
// file, created when missing): one row per preference name, the layout as a line of text. Without
// `progspath` nothing is kept. The shutdown handler deletes the resource file.
//
//   GENviewer(near)   the genera of `gendata` (genus, comname) under "HM001gen"; NEAR is not used
//   viewer(near)      the plants of `plants`: 3 "HM001s03" (cultivar first), 2 "HM001s02" (common
//                     name first), any other "HM001s01" (genus first)
//
// Rows are read from the table as they are shown (the record numbers in order are taken when the
// window opens), so a browse of a large table opens at once.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include <QDialog>
#include <QRect>

#include "common/session.h"

class QTableView;

namespace ui {

// What a browse window keeps under its preference name.
struct BrowseLayout {
    QRect geometry;
    std::vector<int> order;   // the visual position of each column (logical index order)
    std::vector<int> widths;  // each column's width
};

// The resource file's row of PREFNAME; nothing when there is none (or no progspath).
std::optional<BrowseLayout> loadBrowseLayout(rt::Session& s, const std::string& prefName);
void saveBrowseLayout(rt::Session& s, const std::string& prefName, const BrowseLayout& layout);

class BrowseWindow : public QDialog {
    Q_OBJECT
public:
    // COLUMNS: field names of ALIAS, in the order shown.
    BrowseWindow(rt::Session& s, const std::string& alias, const std::vector<std::string>& columns,
                 const std::string& prefName, QWidget* parent = nullptr);
    QTableView* grid() const { return grid_; }
    // The record number shown in ROW.
    uint32_t recordAt(int row) const;
    // The layout as it is now.
    BrowseLayout layout() const;

protected:
    void done(int r) override;

private:
    rt::Session& s_;
    std::string alias_, prefName_;
    QTableView* grid_ = nullptr;
    std::vector<uint32_t> records_;
};

// Opens the browse window modally and makes the record the user left on current.
void browse(rt::Session& s, const std::string& alias, const std::vector<std::string>& columns,
            const std::string& prefName, QWidget* parent = nullptr);

}  // namespace ui

namespace HM004P01 {

void GENviewer(rt::Session& s, int near = 0, QWidget* parent = nullptr);
void viewer(rt::Session& s, int near, QWidget* parent = nullptr);

}  // namespace HM004P01
