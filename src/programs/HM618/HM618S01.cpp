/*
 * Shows the plant types in a list and leads from there to the work screen and the printed report.
 * The array BM backs the list box row for row, so a selected row can be traced to its record
 * number, and fillBM renews both together. edit puts plantgrp on the chosen record before it opens
 * the work screen, which reads that current record.
 */
#include "programs/HM618/HM618S01.h"

#include "ui_HM618S01.h"

#include "programs/HM618/HM018P01.h"
#include "programs/HM618/HM018R01.h"
#include "programs/HM618/HM618S02.h"
#include "ui/picklist.h"
#include "xbase/workarea.h"

namespace hm618 {

const ui::Program& program() {
    static const ui::Program p{HM018P01::kProgram,
                               HM018P01::kProgramVersion,
                               ui::ListMode::Modeless,
                               {"plants", "plantgrp", "specdata"},
                               HM018P01::setpubvars,
                               HM018P01::relpubvars,
                               {}};
    return p;
}

HM618S01::HM618S01(rt::Session& s, QWidget* parent) : ui::ListScreen(s, "HM618S01", program(), parent) {}

HM618S01::~HM618S01() = default;

void HM618S01::buildControls() {
    form_ = std::make_unique<Ui::HM618S01>();
    form_->setupUi(this);
}

void HM618S01::setup() {
    fillBM();
    ui::selectRow(form_->BMindx, 1);
    on(form_->ADDnew, &QAbstractButton::clicked, "ADDnew.Click", [this] { addNew(); });
    on(form_->cmdEdit, &QAbstractButton::clicked, "cmdEdit.Click", [this] { edit(); });
    on(form_->BMindx, &QListWidget::itemDoubleClicked, "BMindx.DblClick", [this] { edit(); });
    on(form_->PrintList, &QAbstractButton::clicked, "PrintList.Click", [this] { printList(); });
}

void HM618S01::fillBM() {
    HM018P01::fillBM(session());
    ui::showPickList(form_->BMindx, session().vars.array("BM"));
}

void HM618S01::addNew() {
    session().vars.setLogical("adding", true);
    openChild(new HM618S02(session(), true, this), [this] { fillBM(); });
}

void HM618S01::edit() {
    rt::Session& s = session();
    // The single row of an empty list is keyed by initno instead of a record number; passing
    // initno lets that row be told from a real type.
    const uint32_t recno =
        ui::selectedRecno(form_->BMindx, s.vars.array("BM"), s.vars.numberOr("initno", HM018P01::kInitno));
    if (recno == 0) return;
    xb::WorkArea& g = s.data.area("plantgrp");
    g.setOrder("");
    g.go(recno);
    // Another user may have deleted the type since the list was filled: then there is nothing to edit.
    if (g.eof() || g.deleted()) {
        fillBM();
        return;
    }
    s.vars.setLogical("adding", false);
    const int row = ui::selectedRow(form_->BMindx);
    openChild(new HM618S02(s, false, this), [this, row] {
        fillBM();
        // If the last of five types was deleted, row 5 exceeds the new count of 4 and the
        // selection goes to row 1. After deleting row 3 of five, row 3 still exists and nothing is
        // reselected.
        if (row > form_->BMindx->count()) ui::selectRow(form_->BMindx, 1);
    });
}

void HM618S01::printList() {
    rt::Session& s = session();
    const rt::VarArray& bm = s.vars.array("BM");
    std::vector<std::string> lines;
    // Printing uses BM as last filled and does not read plantgrp again, so the paper matches the
    // list on screen.
    for (int r = 1; r <= bm.rows; ++r) lines.push_back(bm.at(r, 1).asText());
    HM018R01::makeOutput12(s, lines, s.data.area("plantgrp").table().codePage().number());
    HM018R01::print(s);
}

}  // namespace hm618
