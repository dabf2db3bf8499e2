/*
 * Shows chosen columns of a table in a modal, read-only grid and leaves the table on the row
 * picked there. browse() opens a BrowseWindow, which collects the record numbers once; the model
 * then reads each cell from the table when it is painted. Closing the window stores its place,
 * column order and widths in the resource file under the preference name, and the next window with
 * that name takes them up again. Both the window and browse() note the table's position first,
 * because scanning and choosing move it.
 */
#include "ui/browse.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QVBoxLayout>
#include <sstream>

#include "common/layout.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace ui {

namespace {

// The cells of the browse, read from the table when they are shown.
class BrowseModel : public QAbstractTableModel {
public:
    // Keeps a reference to the caller's list of records, not a copy: the list has to be complete
    // before the view reads it and stay unchanged while the grid is up, as no row changes are
    // announced. Field names are resolved to numbers once, here.
    BrowseModel(rt::Session& s, xb::WorkArea& wa, const std::vector<std::string>& columns,
                const std::vector<uint32_t>& records, QObject* parent)
        : QAbstractTableModel(parent), s_(s), table_(wa.tablePtr()), records_(records) {
        for (const auto& c : columns) {
            fields_.push_back(table_->requireField(c));
            std::string h = xb::rtrim(c);
            // "comname" and "COMNAME" both become the heading "Comname".
            for (size_t i = 0; i < h.size(); ++i) h[i] = static_cast<char>(i == 0 ? std::toupper(h[i]) : std::tolower(h[i]));
            headings_.push_back(QString::fromStdString(h));
        }
    }
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(records_.size()); }
    int columnCount(const QModelIndex& = {}) const override { return static_cast<int>(fields_.size()); }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return headings_.value(section);
        return {};
    }
    QVariant data(const QModelIndex& ix, int role) const override {
        if (role != Qt::DisplayRole || !ix.isValid()) return {};
        // Reads by record number from the table itself, so painting does not go through the work
        // area's current record.
        const xb::Value v = table_->get(records_[static_cast<size_t>(ix.row())], fields_[static_cast<size_t>(ix.column())]);
        switch (v.kind) {
        case xb::Kind::Number: return QString::fromStdString(rt::numText(v.num));
        case xb::Kind::Logical: return v.logical ? QStringLiteral(".T.") : QStringLiteral(".F.");
        case xb::Kind::Date:
        // A day number of 0 is an empty date and shows as blank; of a date with time only the day
        // is shown.
        case xb::Kind::DateTime: return QString::fromStdString(v.jdn ? xb::formatDate(s_.data.settings, v.jdn) : "");
        default: return QString::fromStdString(xb::rtrim(v.text));
        }
    }

private:
    rt::Session& s_;
    std::shared_ptr<xb::Table> table_;
    const std::vector<uint32_t>& records_;
    std::vector<int> fields_;
    QStringList headings_;
};

std::filesystem::path resourceFolder(const rt::Session& s) {
    if (!s.vars.exists("progspath")) return {};
    return s.vars.textOr("progspath", "");
}

// The resource file open for one use (created when missing); null without a programs folder.
std::unique_ptr<rt::UseTable> openResourceFile(rt::Session& s, bool create) {
    const std::filesystem::path folder = resourceFolder(s);
    if (folder.empty()) return nullptr;
    if (xb::DbfTable::findFile(folder, K6COMMON::kResourceFile).empty()) {
        // Loading a layout never makes the file; only saving does.
        if (!create) return nullptr;
        std::filesystem::create_directories(folder);
        xb::DbfTable::create(folder / (std::string(K6COMMON::kResourceFile) + ".dbf"),
                             {{"PREFNAME", 'C', 24, 0}, {"LAYOUT", 'M', 4, 0}});
    }
    return std::make_unique<rt::UseTable>(s, K6COMMON::kResourceFile, "plantres", folder);
}

// Leaves the work area on the row found, which is the row the callers then read or replace. Names
// are compared without regard to case.
bool findPref(xb::WorkArea& t, const std::string& prefName) {
    return t.locate([&](xb::WorkArea& w) { return xb::textEqualsNoCase(w.str("PREFNAME"), prefName); });
}

// Writes three parts divided by bars: geometry, visual position of each column, width of each
// column. A window at 100,80 of 520 by 420 with two columns swapped gives "100 80 520 420|1 0|120
// 90".
std::string layoutText(const BrowseLayout& l) {
    std::ostringstream o;
    o << l.geometry.x() << ' ' << l.geometry.y() << ' ' << l.geometry.width() << ' ' << l.geometry.height() << '|';
    for (size_t i = 0; i < l.order.size(); ++i) o << (i ? " " : "") << l.order[i];
    o << '|';
    for (size_t i = 0; i < l.widths.size(); ++i) o << (i ? " " : "") << l.widths[i];
    return o.str();
}

std::optional<BrowseLayout> parseLayout(const std::string& text) {
    std::istringstream in(text);
    std::string geo, order, widths;
    if (!std::getline(in, geo, '|') || !std::getline(in, order, '|')) return std::nullopt;
    // The widths may be missing: the layout then comes back with an empty list, and the window
    // uses its geometry but not its columns.
    std::getline(in, widths);
    BrowseLayout l;
    int x, y, w, h;
    std::istringstream g(geo);
    // Four numbers with a positive width and height are required; otherwise the whole layout is
    // dropped and the window opens at its default size.
    if (!(g >> x >> y >> w >> h) || w <= 0 || h <= 0) return std::nullopt;
    l.geometry = QRect(x, y, w, h);
    std::istringstream o(order), ws(widths);
    for (int v; o >> v;) l.order.push_back(v);
    for (int v; ws >> v;) l.widths.push_back(v);
    return l;
}

}  // namespace

std::optional<BrowseLayout> loadBrowseLayout(rt::Session& s, const std::string& prefName) {
    auto t = openResourceFile(s, false);
    if (!t || !findPref(t->area(), prefName)) return std::nullopt;
    return parseLayout(t->area().str("LAYOUT"));
}

void saveBrowseLayout(rt::Session& s, const std::string& prefName, const BrowseLayout& layout) {
    auto t = openResourceFile(s, true);
    if (!t) return;
    xb::WorkArea& wa = t->area();
    // Held from before the search until after the write, so that the choice between replacing and
    // appending still holds when the row is written.
    xb::TableLock lock(wa.table());
    wa.refresh();
    if (findPref(wa, prefName))
        wa.replace("LAYOUT", xb::Value::str(layoutText(layout)));
    else
        wa.append({{"PREFNAME", xb::Value::str(prefName)}, {"LAYOUT", xb::Value::str(layoutText(layout))}});
}

BrowseWindow::BrowseWindow(rt::Session& s, const std::string& alias, const std::vector<std::string>& columns,
                           const std::string& prefName, QWidget* parent)
    : QDialog(parent), s_(s), alias_(alias), prefName_(prefName) {
    xb::WorkArea& wa = s.data.area(alias);
    const bool atEnd = wa.eof();
    const uint32_t start = wa.recno();
    // Row n of the grid is entry n of records_; recordAt and the search for the starting row rely
    // on this.
    wa.scan([&](xb::WorkArea& w) {
        records_.push_back(w.recno());
        return true;
    });
    // Puts the table back where it was before the scan. The end is reached by stepping past the
    // last record; an empty table is already there after goBottom, so the step is left out.
    if (atEnd) {
        wa.goBottom();
        if (!wa.eof()) wa.skip();
    } else {
        wa.go(start);
    }

    setObjectName(QString::fromStdString(prefName));
    std::string title = alias;
    if (!title.empty()) title[0] = static_cast<char>(std::toupper(title[0]));
    setWindowTitle(QString::fromStdString(title));
    grid_ = new QTableView(this);
    grid_->setObjectName("browse");
    grid_->setModel(new BrowseModel(s, wa, columns, records_, grid_));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->horizontalHeader()->setSectionsMovable(true);
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 6);
    auto* box = new QVBoxLayout(this);
    box->addWidget(grid_);
    resize(520, 420);

    if (atEnd) {
        grid_->scrollToBottom();  // opened at the end: the last rows are in view, none is chosen
    } else {
        auto it = std::find(records_.begin(), records_.end(), start);
        // When the starting record was not among those scanned, no row is chosen here.
        if (it != records_.end()) {
            const QModelIndex ix = grid_->model()->index(static_cast<int>(it - records_.begin()), 0);
            grid_->setCurrentIndex(ix);
            grid_->scrollTo(ix, QAbstractItemView::PositionAtTop);
        }
    }

    if (auto kept = loadBrowseLayout(s, prefName)) {
        QHeaderView* h = grid_->horizontalHeader();
        const int n = static_cast<int>(columns.size());
        // Order and widths count only if they match the number of columns, so a layout kept for
        // another set of columns gives just the window's place and size.
        if (static_cast<int>(kept->order.size()) == n && static_cast<int>(kept->widths.size()) == n) {
            // Fills the positions from left to right, so a move never disturbs a column already
            // placed. With order 2 0 1, column 1 goes to position 0, then column 2 to position 1,
            // which leaves column 0 at position 2.
            for (int v = 0; v < n; ++v)
                for (int logical = 0; logical < n; ++logical)
                    if (kept->order[static_cast<size_t>(logical)] == v) h->moveSection(h->visualIndex(logical), v);
            for (int logical = 0; logical < n; ++logical)
                if (kept->widths[static_cast<size_t>(logical)] > 0)
                    h->resizeSection(logical, kept->widths[static_cast<size_t>(logical)]);
        }
        setGeometry(kept->geometry);
        K6COMMON::keepReachable(this);
    }
}

uint32_t BrowseWindow::recordAt(int row) const { return records_.at(static_cast<size_t>(row)); }

// Both lists are indexed by the column's number in the model, not by its place on the screen,
// which is how the constructor reads them back.
BrowseLayout BrowseWindow::layout() const {
    BrowseLayout l;
    l.geometry = geometry();
    const QHeaderView* h = grid_->horizontalHeader();
    for (int i = 0; i < h->count(); ++i) {
        l.order.push_back(h->visualIndex(i));
        l.widths.push_back(h->sectionSize(i));
    }
    return l;
}

// QDialog comes through here on accepting, on Escape and on closing the window, so the layout is
// saved in each case. Errors other than the two kinds caught here are passed on.
void BrowseWindow::done(int r) {
    // A layout that cannot be kept (the programs folder read-only) loses nothing but the layout.
    try {
        saveBrowseLayout(s_, prefName_, layout());
    } catch (const xb::Error&) {
    } catch (const std::filesystem::filesystem_error&) {
    }
    QDialog::done(r);
}

void browse(rt::Session& s, const std::string& alias, const std::vector<std::string>& columns,
            const std::string& prefName, QWidget* parent) {
    // The alias stays selected after the window has closed.
    s.data.select(alias);
    xb::WorkArea& wa = s.data.area(alias);
    const bool atEnd = wa.eof();
    const uint32_t start = wa.recno();
    BrowseWindow w(s, alias, columns, prefName, parent);
    w.exec();
    const QModelIndex ix = w.grid()->currentIndex();
    // A current cell is not enough: the view can make one current when it takes the focus, without
    // selecting its row. A selected row counts however the window was closed; without one the
    // table returns to its earlier position.
    if (ix.isValid() && w.grid()->selectionModel()->isRowSelected(ix.row(), {}))
        wa.go(w.recordAt(ix.row()));
    else if (atEnd)
        wa.goBottom(), wa.skip();
    else
        wa.go(start);
}

}  // namespace ui

namespace HM004P01 {

void GENviewer(rt::Session& s, int, QWidget* parent) { ui::browse(s, "gendata", {"genus", "comname"}, "HM001gen", parent); }

// The field that comes first depends on near: cultivar for 3, comname for 2, genus for any other
// value. Each has its own preference name, so the three layouts are kept apart.
void viewer(rt::Session& s, int near, QWidget* parent) {
    if (near == 3)
        ui::browse(s, "plants", {"cultivar", "genus", "species", "subspecies", "colour"}, "HM001s03", parent);
    else if (near == 2)
        ui::browse(s, "plants", {"comname", "colour", "genus", "species", "cultivar"}, "HM001s02", parent);
    else
        ui::browse(s, "plants", {"genus", "species", "subspecies", "cultivar", "colour", "comname"}, "HM001s01", parent);
}

}  // namespace HM004P01
