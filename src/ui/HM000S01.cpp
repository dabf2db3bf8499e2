/*
 * Shows the help text stored in messages under the calling screen's code, and saves or prints it.
 * setup reads both language texts, decides whether they may be edited and fills the boxes. The two
 * save methods do not keep that record: they open messages again and find it anew by oCallcode_.
 * Texts are displayed with plain newlines and get the stored kind of line break back before they
 * are saved or printed. In the Plain build setup changes two session variables, which destroyStep
 * puts back.
 */
#include "ui/HM000S01.h"

#include "ui_HM000S01.h"

#include <QUrl>

#include "common/links.h"
#include "ui/HM000R01.h"
#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace ui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The display form of a stored text: one '\n' per line break.
std::string displayText(std::string t) { return rt::replaceAll(rt::replaceAll(std::move(t), "\r\n", "\n"), "\r", "\n"); }

// The line break a stored text uses.
std::string breakOf(const std::string& stored) {
    // The pair has to be tested first, because a text with "\r\n" also contains "\r". A text
    // without a break falls through to "\n".
    if (stored.find("\r\n") != std::string::npos) return "\r\n";
    if (stored.find('\r') != std::string::npos) return "\r";
    return "\n";
}

// The seek's own result is not used: the code of the record it stops at must equal the wanted one
// as a whole. On success the pointer stays on that record, and callers read and replace there. A
// blank code finds nothing.
bool findCode(xb::WorkArea& m, const std::string& code) {
    m.setOrder("CALLCODE");
    const std::string wanted = xb::rtrim(code);
    if (wanted.empty()) return false;
    m.seek(xb::Value::str(wanted));
    return !m.eof() && xb::textEqualsWhole(m.str("CALLCODE"), wanted);
}

}  // namespace

// Only the leading program code counts, and a missing progname gives the Editing build.
HelpBuild helpBuildOf(const rt::Session& s) {
    const std::string code = rt::cutChars(s.vars.textOr("progname", ""), 5);
    return code == "HM620" || code == "HM618" ? HelpBuild::Plain : HelpBuild::Editing;
}

HM000S01::HM000S01(rt::Session& s, QWidget* parent) : HM000S01(s, helpBuildOf(s), parent) {}

HM000S01::HM000S01(rt::Session& s, HelpBuild build, QWidget* parent) : Screen(s, "HM000S01", parent), build_(build) {
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

HM000S01::~HM000S01() = default;

void HM000S01::buildControls() {
    form_ = std::make_unique<Ui::HM000S01>();
    form_->setupUi(this);
}

void HM000S01::setup() {
    rt::Session& s = session();
    // Must come before plumoguy is read below: switched off here, it makes the Plain build
    // read-only. hadMesage_ records whether mesage existed, so that destroyStep knows whether to
    // restore or release it.
    if (build_ == HelpBuild::Plain) {
        savedPlumoguy_ = s.vars.logicalOr("plumoguy", false);
        s.vars.setLogical("plumoguy", false);
        hadMesage_ = s.vars.exists("mesage");
        if (hadMesage_) savedMesage_ = s.vars.textOr("mesage", "");
        form_->masterEdit->setText("Change");
    }
    const bool altlang = s.vars.logicalOr("PA_altlang", false);
    const bool plumoguy = s.vars.logicalOr("plumoguy", false);
    oCallcode_ = s.vars.textOr("callcode", "");
    {
        rt::UseTable language(s, "language");
        rt::UseTable messages(s, "messages");
        codePage_ = messages->table().codePage().number();
        messages->setOrder("CALLCODE");
        // The first message in code order supplies the language number for the whole screen. If
        // messages is empty or the language is not found, editing stays off and pendingmsg_ gets
        // no text from the table.
        messages->goTop();
        if (!messages->eof()) {
            altlangno_ = messages->num("ALTLANGNO");
            language->setOrder("ALTLANGNO");
            if (language->seek(xb::Value::number(altlangno_))) {
                pendingmsg_ = language->str("PENDINGMSG");
                editingAllowed_ = true;
            } else {
                notice("Record not found in Language", "Warning");
            }
        }
        std::string shown;
        if (findCode(*messages, oCallcode_)) {
            english_ = messages->str("MESAGE");
            other_ = messages->str("OMESAGE");
            // Both texts are searched together, so a break in either one settles the kind used
            // when text is written back.
            breaks_ = breakOf(english_ + other_);
            shown = altlang ? other_ : english_;
        } else if (plumoguy && editingAllowed_) {
            // The missing record is created as soon as the screen opens, not on saving, so that
            // the save methods can find it. In the other language the box starts empty, without
            // the hint.
            messages->append({{"CALLCODE", xb::Value::str(oCallcode_)}, {"ALTLANGNO", xb::Value::number(altlangno_)}});
            if (!altlang)
                shown = "Message to PLUMO GUY\nThis record did not exist but has been created.\nEdit as required and save";
        }
        form_->uglink->setText("<a href=\"" + q(s.vars.textOr("puProductAddress", "")).toHtmlEscaped() + "\">" +
                               q(s.vars.textOr("puProductAddress", "")).toHtmlEscaped() + "</a>");
        // Has to be set before showText, which chooses between plain text and rich text with links
        // by it.
        editable_ = plumoguy && editingAllowed_;
        if (editable_) {
            setWindowTitle(windowTitle() + "    " + q(oCallcode_));
        } else {
            form_->masterEdit->hide();
        }
        form_->Mesage->setReadOnly(!editable_);
        form_->Mesage->setFocusPolicy(editable_ ? Qt::StrongFocus : Qt::NoFocus);
        showText(shown);
    }
    if (s.vars.exists("puShowBoth")) showBoth_ = s.vars.logicalOr("puShowBoth", false);
    if (showBoth_) {
        showText(english_);
        form_->oMesage->setPlainText(q(displayText(other_)));
    } else {
        form_->cmdChange2->hide();
        form_->cmdCancel->hide();
    }
    form_->oMesage->setVisible(showBoth_);
    if (build_ == HelpBuild::Plain) {
        // Copies the second box into the variable mesage, once now for the initial text and again
        // after each change.
        auto bind = [this] { session().vars.setText("mesage", form_->oMesage->toPlainText().toStdString()); };
        bind();
        connect(form_->oMesage, &QPlainTextEdit::textChanged, this, bind);
    }
    on(form_->Command1, &QAbstractButton::clicked, "Command1.Click", [this] { close(); });
    on(form_->cmdCancel, &QAbstractButton::clicked, "cmdCancel.Click", [this] { close(); });
    on(form_->masterEdit, &QAbstractButton::clicked, "masterEdit.Click", [this] { masterSave(); });
    on(form_->cmdChange2, &QAbstractButton::clicked, "cmdChange2.Click", [this] { translatorSave(); });
    on(form_->cmdPRINT, &QAbstractButton::clicked, "cmdPRINT.Click", [this] { print(); });
    connect(form_->Mesage, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        guarded("Mesage.LinkClick", [&] { rt::hypug(session(), url.toString().toStdString()); });
    });
    connect(form_->uglink, &QLabel::linkActivated, this, [this](const QString& url) {
        guarded("uglink.Click", [&] { rt::hypug(session(), url.toStdString()); });
    });
}

// Undoes what setup did for the Plain build. savedPlumoguy_ is tested first, so plumoguy stays as
// it is when no value was saved. A mesage that did not exist before is released rather than left
// behind.
void HM000S01::destroyStep() {
    rt::Session& s = session();
    if (build_ != HelpBuild::Plain) return;
    if (savedPlumoguy_) s.vars.setLogical("plumoguy", *savedPlumoguy_);
    if (hadMesage_)
        s.vars.setText("mesage", savedMesage_);
    else if (s.vars.exists("mesage"))
        s.vars.release("mesage");
}

void HM000S01::showText(const std::string& text) {
    // The plain form is kept because shownText returns it for the read-only box.
    shown_ = displayText(text);
    if (editable_)
        form_->Mesage->setPlainText(q(shown_));
    else
        form_->Mesage->setHtml(q(rt::linkedHtml(shown_)));
}

std::string HM000S01::shownText() const {
    // The read-only box shows the text as rich text with its links: what is printed is the text
    // itself, never the box's rendering of it.
    const std::string text = editable_ ? form_->Mesage->toPlainText().toStdString() : shown_;
    // The box works with "\n" only. With "\r\n" as the stored break, "a\nb" goes back as "a\r\nb".
    return rt::replaceAll(text, "\n", breaks_);
}

void HM000S01::notice(const std::string& text, const std::string& title, int timeoutMs) {
    session().dialogs().message({text, title, rt::Icon::Question, rt::Buttons::Ok, 1, timeoutMs});
}

bool HM000S01::storable(xb::WorkArea& messages, const std::string& text) {
    return rt::checkStorable(session(), messages, {text});
}

void HM000S01::masterSave() {
    rt::Session& s = session();
    {
        rt::UseTable messages(s, "messages");
        if (findCode(*messages, oCallcode_)) {
            const std::string text = shownText();
            // Text the table cannot hold ends the save here: nothing is replaced, and the screen
            // stays open with the text still in the box.
            if (!storable(*messages, text)) return;
            if (!altlang()) {
                messages->replace("MESAGE", xb::Value::str(text));
                // The other language gets a placeholder only while it is blank, so an existing
                // translation is not overwritten.
                if (rt::trim(messages->str("OMESAGE")).empty())
                    messages->replace("OMESAGE", xb::Value::str(xb::rtrim(pendingmsg_)));
            } else {
                messages->replace("OMESAGE", xb::Value::str(text));
                if (rt::trim(messages->str("MESAGE")).empty())
                    messages->replace("MESAGE", xb::Value::str("Translation pending"));
            }
            notice("Message Text has been saved", "Confirmation", 400);
        } else {
            s.dialogs().waitWindow("ERROR- Record not found. Press a key", 0);
        }
    }
    s.vars.setLogical("goon", false);
    close();
}

void HM000S01::translatorSave() {
    rt::Session& s = session();
    {
        rt::UseTable messages(s, "messages");
        if (!findCode(*messages, oCallcode_)) {
            notice("ERROR- NOT saved. Record not found.", "Warning");
            return;
        }
        // The trimming makes a box of nothing but blanks and line breaks count as empty. In that
        // case the stored translation is kept and the screen stays open.
        const std::string text =
            rt::trim(rt::replaceAll(form_->oMesage->toPlainText().toStdString(), "\n", breaks_));
        if (text.empty()) {
            notice("Enter your translation text and try again", "Information");
            return;
        }
        if (!storable(*messages, text)) return;
        // Only the second language is written here; MESAGE is left alone.
        messages->replace("OMESAGE", xb::Value::str(text));
        notice("Message Text has been saved", "Confirmation", 400);
    }
    s.vars.setLogical("goon", false);
    close();
}

void HM000S01::print() {
    rt::Session& s = session();
    const std::string topic = "Help Content for screen:-" + rt::cutChars(oCallcode_, 8);
    const std::string details = rt::trim(shownText());
    // Checked against the code page setup took from messages, the same one the cursor is created
    // with, so unsuitable text is refused before a cursor exists.
    if (!rt::checkStorable(s, xb::CodePage::forNumber(codePage_), {topic, details})) return;
    xb::WorkArea& w = s.data.createCursor("printtop", {{"helptopic", 'M'}, {"helpdets", 'M'}}, codePage_);
    // The row must be in place before the report runs, since printHM000R01 gets no text passed and
    // reads it from printtop.
    w.append({{"HELPTOPIC", xb::Value::str(topic)}, {"HELPDETS", xb::Value::str(details)}});
    printHM000R01(s);
}

}  // namespace ui
