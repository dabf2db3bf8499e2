/*
 * Runs the family list and opens the screens that add a family, edit one or show its genera. Rows
 * are turned into record numbers through the pick list BM, so widget and array have to be refilled
 * together, as fillBM does. edit and openGenera make the chosen family current in families before
 * they create the child, which reads its family from there. The callback given to openChild then
 * refills the list.
 */
#include "programs/HM620/HM620S01.h"

#include "ui_HM620S01.h"

#include "plantdata/families.h"
#include "programs/HM620/HM020P01.h"
#include "programs/HM620/HM620S02.h"
#include "programs/HM620/HM620S03.h"
#include "ui/picklist.h"
#include "xbase/workarea.h"

namespace hm620 {

const ui::Program& program() {
    static const ui::Program p{HM020P01::kProgram,
                               HM020P01::kProgramVersion,
                               ui::ListMode::Modal,
                               {"plants", "families", "gendata", "artsourc"},
                               HM020P01::setpubvars,
                               HM020P01::relpubvars,
                               {}};
    return p;
}

HM620S01::HM620S01(rt::Session& s, QWidget* parent) : ui::ListScreen(s, "HM620S01", program(), parent) {
    options().gestures = ui::Gestures::CloseOnly;
    options().afterChild = ui::AfterChild::ListScreen;
}

HM620S01::~HM620S01() = default;

void HM620S01::buildControls() {
    form_ = std::make_unique<Ui::HM620S01>();
    form_->setupUi(this);
}

void HM620S01::setup() {
    fillBM();
    selectRow(1);
    on(form_->ADDnew, &QAbstractButton::clicked, "ADDnew.Click", [this] { addNew(); });
    on(form_->EDITfamily, &QAbstractButton::clicked, "EDITfamily.Click", [this] { edit(); });
    on(form_->BMindx, &QListWidget::itemDoubleClicked, "BMindx.DblClick", [this] { openGenera(); });
}

void HM620S01::fillBM() {
    HM020P01::fillBM(session());
    ui::showPickList(form_->BMindx, session().vars.array("BM"));
}

int HM620S01::selectedRow() const { return ui::selectedRow(form_->BMindx); }

void HM620S01::selectRow(int row) { ui::selectRow(form_->BMindx, row); }

uint32_t HM620S01::selectedRecno() const {
    return ui::selectedRecno(form_->BMindx, session().vars.array("BM"),
                             session().vars.numberOr("initno", HM020P01::kInitno));
}

void HM620S01::addNew() {
    session().vars.setLogical("adding", true);
    openChild(new HM620S02(session(), true, this), [this] { fillBM(); });
}

void HM620S01::edit() {
    const uint32_t recno = selectedRecno();
    // Without a usable selection the command ends here, leaving the current record of families and
    // the variables as they were.
    if (recno == 0) return;
    xb::WorkArea& f = session().data.area("families");
    f.setOrder("");
    f.go(recno);
    session().vars.setLogical("adding", false);
    const int row = selectedRow();
    openChild(new HM620S02(session(), false, this), [this, row] {
        fillBM();
        // A delete can leave the list shorter than the remembered row: with row 5 of 5 deleted, 4
        // rows remain and the selection goes back to row 1.
        if (row > form_->BMindx->count()) selectRow(1);
    });
}

void HM620S01::openGenera() {
    const uint32_t recno = selectedRecno();
    if (recno == 0) return;
    rt::Session& s = session();
    xb::WorkArea& f = s.data.area("families");
    f.setOrder("");
    f.go(recno);
    // HM620S03 builds its heading from family and its list from familycd, so both must be set
    // before it opens.
    s.vars.setText("family", f.str("family"));
    s.vars.setText("familycd", plantdata::familyCode(f));
    openChild(new HM620S03(s, this), [this] { fillBM(); });
}

}  // namespace hm620
