/*
 * Edits one memo field of the `surfbord` table in a text box and writes it back when the screen is
 * torn down. `memo_` is the working copy: setup fills it from the record, the box's change signal
 * keeps it current, and print, mayClose and destroyStep read from it. The table has to be open
 * before setup reads it, and destroyStep has to run before unload closes it.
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
    // Set only once the table is open, so unload closes nothing if opening it failed.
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
    // marks paragraphs with U+2029, so these are turned back into the line feeds that MemoText
    // expects.
    QString shown = form_->surfdata->document()->toRawText();
    shown.replace(QChar::ParagraphSeparator, u'\n');
    // Takes over whatever the box made of the text, before the change signal is connected, so
    // later edits are compared with what is really shown.
    memo_.update(shown);
    connect(form_->surfdata, &QPlainTextEdit::textChanged, this, [this] {
        QString now = form_->surfdata->document()->toRawText();
        now.replace(QChar::ParagraphSeparator, u'\n');
        // The signal can also come for a change of formatting alone; the comparison skips those.
        if (now != memo_.display()) memo_.update(now);
    });
    // Checked before the handler is connected, so the links are switched on by the direct call
    // below.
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

const xb::CodePage& SURFBORD::codePage() {
    xb::WorkArea* t = session().data.find(kAlias);
    return t ? t->table().codePage() : xb::CodePage::forNumber(1252);
}

bool SURFBORD::mayClose() {
    rt::Session& s = session();
    // With the table not open there is nothing to write, so the board may close without a
    // question.
    if (!s.data.find(kAlias) || rt::checkStorable(s, codePage(), {memo_.raw().toStdString()})) return true;
    // Yes sets `discard_`, which makes destroyStep leave the record alone; any other answer keeps
    // the board open with its text.
    discard_ = s.dialogs().message({"The text has not been saved\n\nDo you wish to close the board (the text will "
                                    "not be saved)",
                                    "Warning", rt::Icon::Question, rt::Buttons::YesNo, 2, 0}) == rt::Answer::Yes;
    return discard_;
}

void SURFBORD::closeEvent(QCloseEvent* e) {
    // The question is skipped when a close is already under way or the session has ended.
    if (!closing() && !session().ended && !mayClose()) {
        e->ignore();
        return;
    }
    ui::Screen::closeEvent(e);
}

// Escape goes the way of Close.
void SURFBORD::reject() {
    // close() leads to closeEvent and so to the storable check; calling the base reject() straight
    // away would bypass it.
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
    // A text the table cannot hold reaches this point only when the user chose to close without
    // saving: the table keeps what it held.
    if (discard_ || !rt::storable(t->table().codePage(), text)) return;
    t->replace("surfdata", xb::Value::str(text));
}

void SURFBORD::unload() {
    if (opened_) session().data.close(kAlias);
}

void SURFBORD::print() {
    rt::Session& s = session();
    // Only this copy is trimmed; the board's own text keeps its blanks.
    const std::string text = trimBlanks(memo_.raw()).toStdString();
    // What the board's table cannot hold is refused as in every box, before the cursor is made.
    const xb::CodePage& cp = codePage();
    if (!rt::checkStorable(s, cp, {text})) return;
    // The cursor takes the code page the text was just checked against, so whatever passed the
    // check fits the cursor too.
    xb::WorkArea& w = s.data.createCursor("prtsurf", {{"surfdata", 'M'}}, cp);
    w.append({{"SURFDATA", xb::Value::str(text)}});
    w.goTop();
    ui::Report r;
    r.name = "surfbord";
    r.title = "Surfboard";
    r.body = w.str("surfdata");
    ui::printReport(s, r, ui::PrintWay::PrinterDialog);
}

}  // namespace notes
