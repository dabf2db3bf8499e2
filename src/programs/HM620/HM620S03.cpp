/*
 * Shows the genera of one family and leads to the notes editor and to the two screens for
 * attaching genera. The rows on screen mirror the variable gens, row for row, and selectedGenus
 * turns a selected row into a gendata record number through the second column. The family is held
 * in two ways: family_ keeps the record for writing the notes, while the variables family and
 * familycd serve the heading and the fill and are put back after a child screen.
 */
#include "programs/HM620/HM620S03.h"

#include "ui_HM620S03.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>

#include "notes/HM100S09.h"
#include "programs/HM620/HM020P01.h"
#include "programs/HM620/HM620S04.h"
#include "programs/HM620/HM620S05.h"
#include "xbase/workarea.h"

namespace hm620 {

HM620S03::HM620S03(rt::Session& s, QWidget* parent) : ui::Screen(s, "HM620S03", parent) {
    options().gestures = ui::Gestures::Carry;
    options().afterChild = ui::AfterChild::PassDown;
}

HM620S03::~HM620S03() = default;

void HM620S03::buildControls() {
    form_ = std::make_unique<Ui::HM620S03>();
    form_->setupUi(this);
}

void HM620S03::setup() {
    rt::Session& s = session();
    // Taken before anything else can move families off the record the family list chose.
    family_ = rt::LoadedRecord(s.data.area("families"), {{"family"}});
    form_->txtFamily->setText(QString::fromStdString("Family:- " + xb::rtrim(s.vars.textOr("family", ""))));
    fillgens();
    on(form_->EdFamilyNote, &QAbstractButton::clicked, "EdFamilyNote.Click", [this] { familyNotes(); });
    on(form_->EdGenusNote, &QAbstractButton::clicked, "EdGenusNote.Click", [this] { genusNotes(); });
    on(form_->ADDgenus, &QAbstractButton::clicked, "ADDgenus.Click", [this] { addGenus(); });
    on(form_->FixRec, &QAbstractButton::clicked, "FixRec.Click", [this] { makeCorrection(); });
    // The help button can be dragged, but nothing on this screen takes it.
    form_->cmdHelp->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    form_->cmdHelp->installEventFilter(this);
}

bool HM620S03::eventFilter(QObject* watched, QEvent* e) {
    const bool mouse = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove;
    if (watched == form_->cmdHelp && mouse) {
        auto* me = static_cast<QMouseEvent*>(e);  // only a mouse event is read as one
        if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
            // The press is only noted and still passed on below, so a plain click works as usual.
            dragStart_ = me->position().toPoint();
        } else if (e->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton) &&
                   (me->position().toPoint() - dragStart_).manhattanLength() >= QApplication::startDragDistance()) {
            // A move counts as a drag once its distance, across plus down, reaches the start
            // distance: with a setting of 10, going from (5,5) to (9,8) makes 7 and does nothing,
            // to (12,9) makes 11 and starts one.
            auto* drag = new QDrag(form_->cmdHelp);
            auto* data = new QMimeData;
            data->setData("application/x-plantsuite-help", QByteArray("HM620S03"));
            drag->setMimeData(data);
            drag->setPixmap(form_->cmdHelp->icon().pixmap(24, 24));
            drag->exec(Qt::CopyAction);  // no control accepts it: the no-entry pointer, no drop
            return true;
        }
    }
    return ui::Screen::eventFilter(watched, e);
}

void HM620S03::fillgens() {
    HM020P01::fillgens(session());
    const rt::VarArray& gens = session().vars.array("gens");
    form_->GENSx->clear();
    // gens counts from 1 and the list widget from 0, so gens row r stands at widget row r - 1;
    // selectedRow and selectRow convert between them.
    for (int r = 1; r <= gens.rows; ++r) form_->GENSx->addItem(QString::fromStdString(xb::rtrim(gens.at(r, 1).asText())));
    selectRow(1);
}

int HM620S03::selectedRow() const {
    const QListWidgetItem* item = form_->GENSx->currentItem();
    // A current item that is not selected counts as no selection and gives 0.
    return item && item->isSelected() ? form_->GENSx->row(item) + 1 : 0;
}

void HM620S03::selectRow(int row) {
    if (row >= 1 && row <= form_->GENSx->count()) form_->GENSx->setCurrentRow(row - 1);
}

void HM620S03::hint(const char* text, const char* title) {
    session().dialogs().message({text, title, rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
}

uint32_t HM620S03::selectedGenus(const char* noneSelected, const char* noneTitle, const char* noneRow,
                                 const char* noneRowTitle) {
    const int row = selectedRow();
    const rt::VarArray& gens = session().vars.array("gens");
    if (row == 0 || row > gens.rows) {
        hint(noneSelected, noneTitle);
        return 0;
    }
    // Column 2 holds the record number, or initno on the None row; a key of 9999999 therefore ends
    // in the message and not in a go to that record.
    const double key = gens.at(row, 2).asNumber();
    if (key == session().vars.numberOr("initno", HM020P01::kInitno)) {
        hint(noneRow, noneRowTitle);
        return 0;
    }
    return static_cast<uint32_t>(key);
}

void HM620S03::familyNotes() {
    rt::Session& s = session();
    xb::WorkArea& f = s.data.area("families");
    // Other screens may have moved families, so the notes are read from the kept record.
    f.go(family_.recno());
    s.vars.setText("info", f.str("famnotes"));
    s.vars.setText("datamode", "Family Notes");
    s.vars.setLogical("acceptchg", false);
    auto* editor = new notes::HM100S09(s, "Family", this);
    editor->setCodePage(f.table().codePage());
    openChild(editor, [this] {
        rt::Session& s = session();
        if (!s.vars.logicalOr("acceptchg", false)) return;
        xb::WorkArea& f = s.data.area("families");
        const rt::Written w = rt::writeLoaded(s, f, family_, {}, [&] {
            f.replace("famnotes", xb::Value::str(s.vars.textOr("info", "")));
        });
        if (w == rt::Written::Gone) close();
    });
}

void HM620S03::genusNotes() {
    const uint32_t recno = selectedGenus("Select a Genus", "Hint", "No Genera to edit", "Hint");
    if (recno == 0) return;
    rt::Session& s = session();
    xb::WorkArea& g = s.data.area("gendata");
    g.go(recno);
    const rt::LoadedRecord genus(g, {{"genus"}});
    s.vars.setText("genus", g.str("genus"));
    s.vars.setText("info", g.str("genusrem"));
    s.vars.setText("datamode", "Genus Notes");
    s.vars.setLogical("acceptchg", false);
    auto* editor = new notes::HM100S09(s, "Genus", this);
    editor->setCodePage(g.table().codePage());
    // genus is copied into the callback, which ties the write to this record even if the current
    // record or the selection has changed by then.
    openChild(editor, [this, genus] {
        rt::Session& s = session();
        if (!s.vars.logicalOr("acceptchg", false)) return;
        xb::WorkArea& g = s.data.area("gendata");
        const rt::Written w = rt::writeLoaded(s, g, genus, {}, [&] {
            g.replace("genusrem", xb::Value::str(s.vars.textOr("info", "")));
        });
        // The list still shows the vanished genus, hence the new fill; the screen itself stays
        // open, unlike when the family is gone.
        if (w == rt::Written::Gone) fillgens();
    });
}

void HM620S03::openKeepingFamily(ui::Screen* child) {
    rt::Session& s = session();
    // A variable that does not exist is kept as an empty text, so the callback can set both in
    // either case.
    const xb::Value family = s.vars.exists("family") ? s.vars.get("family") : xb::Value::str("");
    const xb::Value familycd = s.vars.exists("familycd") ? s.vars.get("familycd") : xb::Value::str("");
    openChild(child, [this, family, familycd] {
        session().vars.set("family", family);
        session().vars.set("familycd", familycd);
        // Must follow the two restores: the fill picks the genera by the variable familycd, which
        // the child may have changed.
        fillgens();
    });
}

void HM620S03::addGenus() { openKeepingFamily(new HM620S04(session(), this)); }

void HM620S03::makeCorrection() {
    const uint32_t recno =
        selectedGenus("Highlight a line to select a Genus", "Hint", "No Genera to fix", "Warning");
    if (recno == 0) return;
    rt::Session& s = session();
    xb::WorkArea& g = s.data.area("gendata");
    g.go(recno);
    s.vars.setText("genus", g.str("genus"));
    openKeepingFamily(new HM620S05(s, this));
}

}  // namespace hm620
