/*
 * Edits the memo field of a single record as plain text and writes it back when the screen is
 * left. The text lives in a MemoText between the two ends, kept in step with the edit control on
 * every change. The table must be open before the controls are filled and must stay open until the
 * text is written; closing is held back while the text cannot be stored.
 */
#include "notes/SURFBORD.h"

#include "ui_SURFBORD.h"

#include <QCloseEvent>
#include <QTextDocument>

#include "common/guard.h"
#include "common/links.h"
#include "common/storable.h"
#include "common/tables.h"
#include "ui/report.h"
#include "xbase/workarea.h"

namespace notes {

namespace {
constexpr const char* kAlias = "surfbord";
}

SURFBORD::SURFBORD(rt::Session& s, QWidget* parent) : ui::Screen(s, QStringLiteral("SURFBORD"), parent) {
    options().tutorialButton = false;
    options().languageFlag = false;
}

SURFBORD::~SURFBORD() = default;

void SURFBORD::load() {
    rt::Session& s = session();
    xb::WorkArea& t = s.data.use(rt::systemFolder(s), "surfbord", kAlias);
    // Set only once the table is open, so unload() does not close an area that this screen failed
    // to open.
    opened_ = true;
    t.goTop();
    // No visible record (none at all, or only deleted ones): the board's record is appended.
    if (t.eof()) t.appendBlank();
}

void SURFBORD::buildControls() {
    form_ = std::make_unique<Ui::SURFBORD>();
    form_->setupUi(this);
}

void SURFBORD::setup() {
    xb::WorkArea& t = session().data.area(kAlias);
    memo_ = MemoText::fromRaw(QString::fromStdString(t.str("surfdata")));
    form_->surfdata->setPlainText(memo_.display());
    // toRawText() keeps no-break spaces, which toPlainText() would turn into ordinary blanks. It
    // marks paragraph ends with U+2029, so these are changed to line feeds, the form the memo is
    // compared in.
    QString shown = form_->surfdata->document()->toRawText();
    shown.replace(QChar::ParagraphSeparator, u'\n');
    memo_.update(shown);
    connect(form_->surfdata, &QPlainTextEdit::textChanged, this, [this] {
        QString now = form_->surfdata->document()->toRawText();
        now.replace(QChar::ParagraphSeparator, u'\n');
        // textChanged also fires when only formatting changes; the comparison keeps such signals
        // from reaching the memo.
        if (now != memo_.display()) memo_.update(now);
    });
    // Ticked before the handler is connected, so the edit control has to be switched on separately
    // in the next step.
    form_->chkLinks->setChecked(true);
    form_->surfdata->setLinksEnabled(true);
    on(form_->chkLinks, &QCheckBox::toggled, "chkLinks.InteractiveChange",
       [this] { form_->surfdata->setLinksEnabled(form_->chkLinks->isChecked()); });
    connect(form_->surfdata, &ui::LinkEdit::linkActivated, this, [this](const QString& address) {
        guarded("surfdata.Hyperlink", [this, address] { rt::hypug(session(), address.toStdString()); });
    });
    on(form_->cmdPRINT, &QAbstractButton::clicked, "cmdPRINT.Click", [this] { print(); });
}

QString SURFBORD::text() const { return memo_.raw(); }

bool SURFBORD::storable() {
    rt::Session& s = session();
    xb::WorkArea* t = s.data.find(kAlias);
    // With the table not open there is nothing to write, so the text counts as storable and the
    // screen can close.
    return !t || rt::checkStorable(s, *t, {memo_.raw().toStdString()});
}

void SURFBORD::closeEvent(QCloseEvent* e) {
    // The check is skipped once closing is under way or the session has ended, so a refused text
    // cannot hold up the end of the application.
    if (!closing() && !session().ended && !storable()) {
        e->ignore();
        return;
    }
    ui::Screen::closeEvent(e);
}

// Escape goes the way of Close.
void SURFBORD::reject() {
    // close() leads through closeEvent() and its check of the text; the base class is called
    // directly only when the close is already running.
    if (closing())
        ui::Screen::reject();
    else
        close();
}

void SURFBORD::destroyStep() {
    rt::Session& s = session();
    xb::WorkArea* t = s.data.find(kAlias);
    if (!t || t->eof()) return;
    const std::string text = memo_.raw().toStdString();
    // Only when the application ends can a text that was refused reach this point: it is not written.
    if (!rt::storable(t->table().codePage(), text)) return;
    t->replace("surfdata", xb::Value::str(text));
}

void SURFBORD::unload() {
    if (opened_) session().data.close(kAlias);
}

void SURFBORD::print() {
    rt::Session& s = session();
    // The report reads from a cursor of one row, so the blanks are trimmed from a copy and the
    // board keeps its own. The text comes from the memo, so edits not yet written to the table are
    // printed too.
    xb::WorkArea& w = s.data.createCursor("prtsurf", {{"surfdata", 'M'}});
    w.append({{"SURFDATA", xb::Value::str(trimBlanks(memo_.raw()).toStdString())}});
    w.goTop();
    ui::Report r;
    r.name = "surfbord";
    r.title = "Surfboard";
    r.body = w.str("surfdata");
    ui::printReport(s, r, ui::PrintWay::PrinterDialog);
}

}  // namespace notes
