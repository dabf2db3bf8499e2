/*
 * Lets the user merge one plant care classification into another. The record current in cultures
 * on opening is the source, and the rows of the session array CULTS offer the targets.
 * chooseTarget turns a row into a code and looks it up, and showTarget then reads the found record
 * and sets nuCultcd_, or clears it when there is none. merge acts only while nuCultcd_ is filled.
 * Because source and target are read from the same work area, the source values are copied into
 * members during setup, before any target is looked up.
 */
#include "programs/HM611/HM611S03.h"

#include "ui_HM611S03.h"

#include "common/text.h"
#include "programs/HM611/HM611S01.h"
#include "ui/uglink.h"
#include "xbase/workarea.h"

namespace hm611 {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

HM611S03::HM611S03(rt::Session& s, QWidget* parent) : ui::Screen(s, "HM611S03", parent) {
    options().gestures = ui::Gestures::None;
    options().afterChild = ui::AfterChild::Stay;
}

HM611S03::~HM611S03() = default;

void HM611S03::buildControls() {
    form_ = std::make_unique<Ui::HM611S03>();
    form_->setupUi(this);
}

void HM611S03::setup() {
    rt::Session& s = session();
    xb::WorkArea& c = s.data.area("cultures");
    oCulturecd_ = xb::rtrim(c.str("culturecd"));
    srcTodo_ = c.str("culturede");
    srcDone_ = c.str("culturedea");
    form_->srcde->setText(q(xb::rtrim(srcTodo_)));
    form_->srcdea->setText(q(xb::rtrim(srcDone_)));
    form_->srcPH->setChecked(c.logical("PHtrigger"));
    // Both boxes only display the stored flag: mouse clicks pass through them and they take no
    // focus, so the user cannot toggle them although they look enabled.
    for (QCheckBox* b : {form_->srcPH, form_->tgtPH}) {
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        b->setFocusPolicy(Qt::NoFocus);
    }
    form_->cmdMerge->setEnabled(false);
    form_->chkDelete->setChecked(false);
    form_->chkDelete->hide();
    nuCultcd_.clear();
    showUsage(true, HM011P01::countUsage(s, oCulturecd_));

    HM011P01::fillCultureList(s, "CULTS", oCulturecd_);
    const rt::VarArray& cults = s.vars.array("CULTS");
    form_->cultsx->clear();
    for (int r = 1; r <= cults.rows; ++r) form_->cultsx->addItem(q(cults.at(r, 1).asText()));
    // Selected before the signals are connected, so opening the screen chooses no target:
    // chosenRow_ stays 0 and Merge stays disabled.
    form_->cultsx->setCurrentRow(0);

    // The current row is the target however it became current (a click, the arrow keys, Home,
    // End, a letter). A click on the row already current (the first row, selected but not yet
    // chosen on opening) chooses it too.
    connect(form_->cultsx, &QListWidget::currentRowChanged, this, [this](int row) {
        // Qt counts rows from 0 and CULTS from 1. With no current row Qt sends -1, which becomes 0
        // and is turned away by the range test in chooseTarget.
        guarded("cultsx.Click", [this, row] { chooseTarget(row + 1); });
    });
    connect(form_->cultsx, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = form_->cultsx->row(item) + 1;
        // When a click moves the selection, currentRowChanged has already run and set chosenRow_,
        // so the test keeps the same target from being looked up twice.
        if (row != chosenRow_) guarded("cultsx.Click", [this, row] { chooseTarget(row); });
    });
    on(form_->cmdMerge, &QAbstractButton::clicked, "cmdMerge.Click", [this] { merge(); });
    ui::userGuideLink(this, form_->UGlink, "UG611S0301");
}

void HM611S03::showEvent(QShowEvent* e) {
    ui::Screen::showEvent(e);
    if (form_) alignHeadings(form_->cultsx, form_->lblToDo, form_->lblDone);
}

void HM611S03::showUsage(bool source, const HM011P01::Usage& u) {
    (source ? form_->srcTasks : form_->tgtTasks)->setText(QString::number(u.tasks));
    (source ? form_->srcTaskheds : form_->tgtTaskheds)->setText(QString::number(u.taskheds));
    (source ? form_->srcEvents : form_->tgtEvents)->setText(QString::number(u.spevents));
}

void HM611S03::showTarget(bool found) {
    if (!found) {
        form_->tgtde->setText("NOT FOUND");
        form_->tgtdea->clear();
        form_->tgtPH->setChecked(false);
        // With the code cleared, merge returns at once even when it is called other than through
        // the disabled button.
        nuCultcd_.clear();
        form_->cmdMerge->setEnabled(false);
        return;
    }
    xb::WorkArea& c = session().data.area("cultures");
    tgtTodo_ = c.str("culturede");
    tgtDone_ = c.str("culturedea");
    form_->tgtde->setText(q(xb::rtrim(tgtTodo_)));
    form_->tgtdea->setText(q(xb::rtrim(tgtDone_)));
    form_->tgtPH->setChecked(c.logical("PHtrigger"));
    nuCultcd_ = xb::rtrim(c.str("culturecd"));
    form_->cmdMerge->setEnabled(true);
    showUsage(false, HM011P01::countUsage(session(), nuCultcd_));
}

// Column 2 of the row holds the code. A row out of range, or one whose code equals initchar, is
// left before chosenRow_ changes; otherwise the row counts as chosen even if the lookup then
// fails.
void HM611S03::chooseTarget(int row) {
    rt::Session& s = session();
    const rt::VarArray& cults = s.vars.array("CULTS");
    if (row < 1 || row > cults.rows) return;
    const std::string code = cults.at(row, 2).asText();
    if (code == s.vars.textOr("initchar", HM011P01::kInitchar)) return;
    chosenRow_ = row;
    showTarget(HM011P01::findCode(s, code) != 0);
}

void HM611S03::merge() {
    rt::Session& s = session();
    if (nuCultcd_.empty()) return;
    // Copies, so the lookup and the merge work with the codes the question was asked about.
    const std::string from = oCulturecd_, to = nuCultcd_;
    const std::string question = "Do you wish to MERGE the following classifications\n\n"
                          "Merge Classification: " + rt::trim(srcTodo_) + " : " + rt::trim(srcDone_) +
                          " (when Done)\n\n"
                          "Merge INTO THIS     : " + rt::trim(tgtTodo_) + " : " + rt::trim(tgtDone_) +
                          " (when Done)\n\nDo you wish to continue?";
    if (s.dialogs().message({question, "Warning", rt::Icon::Question, rt::Buttons::YesNo, 2, 0}) != rt::Answer::Yes) return;
    // The target as it is now: a classification deleted since it was chosen takes no rows.
    if (HM011P01::findLoaded(s, to, tgtTodo_) == 0) {
        showTarget(false);
        return;
    }
    HM011P01::mergeCodes(s, from, to);
    s.dialogs().message({"Classifications have been merged\nOriginal Classification has NOT been deleted\n\n"
                         "The Original Classification can now be edited and deleted",
                         "Result", rt::Icon::Information, rt::Buttons::Ok, 1, 0});
    close();
}

}  // namespace hm611
