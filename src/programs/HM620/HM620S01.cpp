#include "programs/HM620/HM620S01.h"

#include "ui_HM620S01.h"

#include "plantdata/families.h"
#include "programs/HM620/HM020P01.h"
#include "programs/HM620/HM620S02.h"
#include "programs/HM620/HM620S03.h"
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
    const int row = selectedRow();
    HM020P01::fillBM(session());
    const rt::VarArray& bm = session().vars.array("BM");
    form_->BMindx->clear();
    for (int r = 1; r <= bm.rows; ++r) form_->BMindx->addItem(QString::fromStdString(xb::rtrim(bm.at(r, 1).asText())));
    if (row > 0 && row <= bm.rows) selectRow(row);
}

int HM620S01::selectedRow() const {
    const QListWidgetItem* item = form_->BMindx->currentItem();
    return item && item->isSelected() ? form_->BMindx->row(item) + 1 : 0;
}

void HM620S01::selectRow(int row) {
    if (row >= 1 && row <= form_->BMindx->count()) form_->BMindx->setCurrentRow(row - 1);
}

uint32_t HM620S01::selectedRecno() const {
    const int row = selectedRow();
    if (row == 0) return 0;
    const rt::VarArray& bm = session().vars.array("BM");
    if (row > bm.rows) return 0;
    const double key = bm.at(row, 2).asNumber();
    if (key == session().vars.numberOr("initno", HM020P01::kInitno)) return 0;
    return static_cast<uint32_t>(key);
}

void HM620S01::addNew() {
    session().vars.setLogical("adding", true);
    openChild(new HM620S02(session(), true, this), [this] { fillBM(); });
}

void HM620S01::edit() {
    const uint32_t recno = selectedRecno();
    if (recno == 0) return;
    xb::WorkArea& f = session().data.area("families");
    f.setOrder("");
    f.go(recno);
    session().vars.setLogical("adding", false);
    const int row = selectedRow();
    openChild(new HM620S02(session(), false, this), [this, row] {
        fillBM();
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
    s.vars.setText("family", f.str("family"));
    s.vars.setText("familycd", plantdata::familyCode(f));
    openChild(new HM620S03(s, this), [this] { fillBM(); });
}

}  // namespace hm620
