/*
 * Shows the array bm in a list widget and opens the child screens on the chosen row. Widget row n
 * - 1 and array row n belong together, so the two are filled in one go by fillBM and selectedCode
 * can read the code straight from the array. The choice reaches a child through the session: the
 * variables culturecd and adding, and the record cultures stands on. They must be set before the
 * child is created, and fillBM runs again after it.
 */
#include "programs/HM611/HM611S01.h"

#include "ui_HM611S01.h"

#include "programs/HM611/HM011P01.h"
#include "programs/HM611/HM611S02.h"
#include "programs/HM611/HM611S03.h"
#include "ui/uglink.h"
#include "xbase/workarea.h"

namespace hm611 {

const ui::Program& program() {
    // Built on the first call and kept for the life of the process, so the reference handed to the
    // base class stays valid.
    static const ui::Program p = [] {
        ui::Program q{HM011P01::kProgram,
                      HM011P01::kProgramVersion,
                      ui::ListMode::Modeless,
                      {"careplan", "cultures", "tasks", "taskheds", "spevents"},
                      HM011P01::setpubvars,
                      HM011P01::relpubvars,
                      {}};
        q.tutorialLanguageFromFirstRow = true;
        return q;
    }();
    return p;
}

void alignHeadings(const QWidget* list, QWidget* todo, QWidget* done) {
    // 28 is the 25 characters of a description plus the 3 of " - ". Measuring blanks fits the
    // columns as long as the list's font gives every character the same width.
    const int w = list->fontMetrics().horizontalAdvance(QString(28, QLatin1Char(' ')));
    todo->setFixedWidth(w);
    done->setFixedWidth(w);
}

HM611S01::HM611S01(rt::Session& s, QWidget* parent) : ui::ListScreen(s, "HM611S01", program(), parent) {
    options().gestures = ui::Gestures::None;
    options().afterChild = ui::AfterChild::ListScreen;
}

// Defined here, where ui_HM611S01.h is included: the header only declares the form class, and
// unique_ptr needs the whole type to delete it.
HM611S01::~HM611S01() = default;

void HM611S01::buildControls() {
    form_ = std::make_unique<Ui::HM611S01>();
    form_->setupUi(this);
}

void HM611S01::setup() {
    fillBM();
    // On an empty table this selects the "None" row, which selectedCode reports as no choice.
    selectRow(1);
    on(form_->ADDlink, &QAbstractButton::clicked, "ADDlink.Click", [this] { addNew(); });
    on(form_->cmdEdit, &QAbstractButton::clicked, "cmdEdit.Click", [this] { edit(); });
    on(form_->cmdMerge, &QAbstractButton::clicked, "cmdMerge.Click", [this] { merge(); });
    on(form_->BMindx, &QListWidget::itemDoubleClicked, "BMindx.DblClick", [this] { openSelected(); });
    ui::userGuideLink(this, form_->UGlink, "UG611S0101");
}

void HM611S01::showEvent(QShowEvent* e) {
    ui::ListScreen::showEvent(e);
    if (form_) alignHeadings(form_->BMindx, form_->lblToDo, form_->lblDone);
}

void HM611S01::fillBM() {
    // Taken before clear() drops the selection. It is a row number, not a code: with row 3
    // selected, a new classification sorted in at row 2 leaves the selection on what was row 2.
    const int row = selectedRow();
    HM011P01::fillBM(session());
    const rt::VarArray& bm = session().vars.array("bm");
    form_->BMindx->clear();
    for (int r = 1; r <= bm.rows; ++r) form_->BMindx->addItem(QString::fromStdString(bm.at(r, 1).asText()));
    if (row > 0 && row <= bm.rows) selectRow(row);
}

int HM611S01::selectedRow() const {
    const QListWidgetItem* item = form_->BMindx->currentItem();
    // Qt can have a current item that is not selected, so both are tested.
    return item && item->isSelected() ? form_->BMindx->row(item) + 1 : 0;
}

void HM611S01::selectRow(int row) {
    if (row >= 1 && row <= form_->BMindx->count()) form_->BMindx->setCurrentRow(row - 1);
}

std::string HM611S01::selectedCode() const {
    const int row = selectedRow();
    if (row == 0) return {};
    const rt::VarArray& bm = session().vars.array("bm");
    if (row > bm.rows) return {};
    const std::string key = bm.at(row, 2).asText();
    if (key == session().vars.textOr("initchar", HM011P01::kInitchar)) return {};
    return key;
}

bool HM611S01::positionOn(const std::string& code) {
    // findCode also moves cultures to the record, which HM611S02 then reads. It fails when the
    // classification was deleted after the list was filled.
    session().vars.setText("culturecd", code);
    if (HM011P01::findCode(session(), code) != 0) return true;
    session().dialogs().waitWindow("ERROR:- Original record not found", 1000);
    return false;
}

void HM611S01::openSelected() {
    const std::string code = selectedCode();
    if (code.empty() || !positionOn(code)) return;
    // HM611S02 reads this in its setup, and an earlier addNew may have left it true.
    session().vars.setLogical("adding", false);
    openChild(new HM611S02(session(), this), [this] { fillBM(); });
}

void HM611S01::edit() {
    if (selectedCode().empty()) {
        session().dialogs().message(
            {"Select a Classification", "Help message", rt::Icon::Information, rt::Buttons::Ok, 1, 0});
        return;
    }
    openSelected();
}

void HM611S01::addNew() {
    session().vars.setLogical("adding", true);
    openChild(new HM611S02(session(), this), [this] { fillBM(); });
}

void HM611S01::merge() {
    const std::string code = selectedCode();
    if (code.empty()) {
        session().dialogs().message(
            {"Select a Classification", "Help message", rt::Icon::Information, rt::Buttons::Ok, 1, 0});
        return;
    }
    if (!positionOn(code)) return;
    openChild(new HM611S03(session(), this), [this] { fillBM(); });
}

}  // namespace hm611
