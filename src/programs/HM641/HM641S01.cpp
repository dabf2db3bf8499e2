/*
 * Shows the origins as a pick list and opens HM641S02 to add one or to work on the selected one.
 * origs_ holds the rows behind the list box, and a selected row is turned into a record number
 * through it, so the two are refilled together. openSelected leaves origins on the chosen record,
 * which HM641S02 reads when it sets itself up. The function passed to openChild rebuilds the list
 * after the visit.
 */
#include "programs/HM641/HM641S01.h"

#include "ui_HM641S01.h"

#include "programs/HM641/HM641S02.h"
#include "programs/HM641/origins.h"
#include "ui/picklist.h"
#include "xbase/workarea.h"

namespace hm641 {

const ui::Program& program() {
    // Built on the first call and kept, so the reference handed out stays valid.
    static const ui::Program p{kProgram,
                               kProgramVersion,
                               ui::ListMode::Modal,
                               {"plants", "specimen", "genstru", "origins", "gendata", "specdata"},
                               {},
                               {},
                               openTables};
    return p;
}

HM641S01::HM641S01(rt::Session& s, QWidget* parent) : ui::ListScreen(s, "HM641S01", program(), parent) {
    options().gestures = ui::Gestures::CloseOnly;
    options().afterChild = ui::AfterChild::ListScreen;
}

HM641S01::~HM641S01() = default;

void HM641S01::buildControls() {
    form_ = std::make_unique<Ui::HM641S01>();
    form_->setupUi(this);
}

void HM641S01::setup() {
    fillORIGS();
    // Rows are counted from 1 here, and the list must be filled before one can be selected.
    ui::selectRow(form_->ORIGSx, 1);
    on(form_->ADDnew, &QAbstractButton::clicked, "ADDnew.Click", [this] { addNew(); });
    on(form_->cmdEDIT, &QAbstractButton::clicked, "cmdEDIT.Click", [this] { edit(); });
    on(form_->ORIGSx, &QListWidget::itemDoubleClicked, "ORIGSx.DblClick", [this] { doubleClick(); });
}

void HM641S01::fillORIGS() {
    origs_ = hm641::fillORIGS(session());
    ui::showPickList(form_->ORIGSx, origs_);
}

void HM641S01::addNew() {
    rt::Session& s = session();
    s.vars.setLogical("adding", true);
    // The outcome is zeroed before the visit, so a result left by an earlier one cannot be taken
    // for this one.
    resetOutcome(s);
    openChild(new HM641S02(s, true, this), [this] { fillORIGS(); });
}

void HM641S01::edit() { openSelected(true); }

void HM641S01::doubleClick() { openSelected(false); }

void HM641S01::openSelected(bool fromEdit) {
    rt::Session& s = session();
    // The initno value marks the "None" row, which gives 0 here just as a missing selection does.
    const uint32_t recno = ui::selectedRecno(form_->ORIGSx, origs_, s.vars.numberOr("initno", kInitno));
    if (recno == 0) return;
    xb::WorkArea& o = s.data.area("origins");
    o.setOrder("");
    o.go(recno);
    // Another user may have deleted the origin since the list was filled: nothing to work on then.
    if (o.eof() || o.deleted()) {
        fillORIGS();
        return;
    }
    // Edit starts the outcome afresh; the double-click opens the screen without an argument.
    if (fromEdit) {
        resetOutcome(s);
        s.vars.setLogical("adding", false);
    }
    const int row = ui::selectedRow(form_->ORIGSx);
    openChild(new HM641S02(s, false, this), [this, row] {
        fillORIGS();
        // With five rows and the fifth deleted, row 5 exceeds the count of 4 and the selection
        // returns to the first row.
        if (row > form_->ORIGSx->count()) ui::selectRow(form_->ORIGSx, 1);
    });
}

}  // namespace hm641
