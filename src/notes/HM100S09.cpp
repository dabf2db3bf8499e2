/*
 * Runs a dialog for editing one memo text that a caller hands in and takes back through session
 * variables. The text exists twice: the widget shows a display form, while memo_ keeps the raw
 * characters, so each position or selection is converted between the two before use. User edits
 * reach memo_ through textEdited, tool insertions through setNotes, and both end in setChanged,
 * which print and the ways out consult. Every close ends in closeEvent, where leaving_ tells an
 * agreed exit from one that still needs the question. Document and search views open beside the
 * dialog, and an application-wide event filter then watches for the user's return to the editor.
 */
#include "notes/HM100S09.h"

#include "ui_HM100S09.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QDrag>
#include <QMimeData>
#include <QPainter>

#include "common/guard.h"
#include "common/links.h"
#include "common/storable.h"
#include "common/text.h"
#include "notes/HM004R04.h"
#include "notes/HM100S17.h"
#include "notes/HM100S34.h"
#include "notes/SURFBORD.h"
#include "notes/webtools.h"
#include "ui/HM000S01.h"
#include "ui/linkedit.h"
#include "ui/ratioscale.h"
#include "plantdata/plname.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace notes {

namespace {

// rfind with start position 0 can match only at the very beginning, so the rest of the string is
// not searched.
bool beginsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A variable that is missing, is not a scalar or holds something other than text reads as an empty
// string, so the callers need no existence check of their own.
std::string varText(const rt::Session& s, const char* name) {
    const rt::Var* v = s.vars.find(name);
    if (!v || v->type != rt::VarType::Scalar || v->scalar.kind != xb::Kind::Text) return {};
    return v->scalar.text;
}

// The hybrid-genus mark: hybridG when it exists and is not empty, put before the genus directly.
std::string hybridGenus(const rt::Session& s) {
    std::string m = varText(s, "hybridG");
    // Trimming serves only the emptiness test. The mark is returned as stored, so blanks inside
    // the variable reach the heading.
    return xb::alltrim(m).empty() ? std::string() : m;
}
// The hybrid-species part: hybridSP and one blank when it exists and is not empty.
std::string hybridSpecies(const rt::Session& s) {
    std::string m = varText(s, "hybridSP");
    return xb::alltrim(m).empty() ? std::string() : m + " ";
}

// The plant display name of the current plant as the editor shows it, and the plant's colour.
std::string plantName(rt::Session& s, std::string& colour) {
    // The name and the colour both depend on the session's current records, so the caller must
    // have the wanted plant current in `plants` before the editor is set up.
    std::string name = HM004P01::getPlname(s, false, false, true, true, true, true, true);
    colour = xb::alltrim(s.data.area("plants").str("colour"));
    return name;
}

}  // namespace

// Modes are matched by their beginning and the first match wins, so the order of the tests
// matters. The blank-genus test stands before "Genus": mode "Genus" with a blank genus gives a
// "Common Name:- " heading, and so does an unknown mode with a blank genus. Only an unknown mode
// with a genus reaches the last branch.
Heading headingFor(rt::Session& s, const std::string& mode) {
    Heading h;
    const std::string genus = varText(s, "genus");
    if (beginsWith(mode, "G_AREA_NOTES")) {
        h.heading = xb::rtrim(varText(s, "GRname"));
    } else if (beginsWith(mode, "Photo")) {
        h.heading = xb::rtrim(varText(s, "areadesc"));
    } else if (beginsWith(mode, "Division")) {
        h.heading = "Genus Name:- " + hybridGenus(s) + xb::alltrim(genus) + " Category/Division:- " +
                    xb::rtrim(varText(s, "divdesc"));
    } else if (beginsWith(mode, "Species")) {
        const std::string species = varText(s, "species");
        h.heading = "Plant Genus and Species:- " + hybridGenus(s) + xb::alltrim(genus);
        // With genus "Rosa", species "canina" and hybridSP "x" the result is "Plant Genus and
        // Species:- Rosa x canina"; without hybridSP it ends in "Rosa canina". A blank species
        // drops the hybrid part too and gives the fixed remark instead.
        if (xb::alltrim(species).empty())
            h.heading += " (Species name not defined)";
        else
            h.heading += " " + hybridSpecies(s) + xb::alltrim(species);
    } else if (beginsWith(mode, "Cultivar")) {
        h.heading = "Plant name:- " + plantName(s, h.colour);
        h.colourShown = true;
    } else if (beginsWith(mode, "Specimen")) {
        h.heading = "Plant name:- " + plantName(s, h.colour);
        // Reads whatever record of `specimen` is current; nothing is looked up here.
        xb::WorkArea& sp = s.data.area("specimen");
        h.heading += " ** SPECIMEN:- " + sp.str("gardref") + " - " + sp.str("specimende");
        h.colourShown = true;
        // Only put into the result here. setup() copies it to the public variable datamode,
        // replacing what the caller stored there.
        h.subtitle = "Notes about this Specimen";
    } else if (beginsWith(mode, "Family")) {
        h.heading = "Family Name:- " + xb::alltrim(varText(s, "family"));
    } else if (beginsWith(mode, "CULTURE/PROPERTIES")) {
        h.heading = xb::rtrim(varText(s, "conddesc"));
        h.subtitle = "Notes about this Cultural Requirements/Property Classification";
    } else if (xb::alltrim(genus).empty()) {
        h.heading = "Common Name:- " + xb::rtrim(varText(s, "comname"));
    } else if (beginsWith(mode, "Genus")) {
        h.heading = "Genus Name:- " + hybridGenus(s) + xb::alltrim(genus);
    } else {
        h.colourShown = true;  // an unknown mode: empty heading, the colour box shown empty
    }
    return h;
}

HM100S09::HM100S09(rt::Session& s, QString mode, QWidget* parent)
    : ui::Screen(s, QStringLiteral("HM100S09"), parent), mode_(std::move(mode)) {
    // The Close button's gestures are handled here, after the unsaved-changes question.
    options().gestures = ui::Gestures::None;
    options().afterChild = ui::AfterChild::PassDown;
    // Window modality blocks the windows the editor was opened from, but not windows that are its
    // own children. The two views are created with the editor as parent and can therefore be used
    // beside it.
    setWindowModality(Qt::WindowModal);
}

namespace {

// This format marks a drag as coming from the help button: startHelpDrag sets it and eventFilter
// tests for it, so a drag of ordinary text is not mistaken for a help request.
constexpr const char* kHelpMime = "application/x-plantsuite-help";

// The drag cursors of the help button: a no-drop sign and a bullseye.
QPixmap dragCursor(bool bullseye) {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (bullseye) {
        // Circles are painted from the largest to the smallest, each over the one before: radius
        // 14 red, 10 white, 6 red, 2 white. In the opposite order the last, largest circle would
        // cover the rest.
        for (int r = 14, i = 0; r > 0; r -= 4, ++i) {
            g.setBrush(i % 2 ? Qt::white : Qt::red);
            g.setPen(Qt::NoPen);
            g.drawEllipse(QPoint(16, 16), r, r);
        }
    } else {
        g.setPen(QPen(Qt::red, 4));
        g.drawEllipse(QPoint(16, 16), 12, 12);
        g.drawLine(8, 24, 24, 8);
    }
    return p;
}

}  // namespace

// Defined here and not in the header, because form_ is a unique_ptr to a class the header only
// declares; deleting it needs the full type from ui_HM100S09.h.
HM100S09::~HM100S09() = default;

void HM100S09::buildControls() {
    form_ = std::make_unique<Ui::HM100S09>();
    form_->setupUi(this);
}

// The order counts: the heading may replace datamode before it is shown, and the notes are loaded
// before textChanged is connected, so that loading does not mark them as changed.
void HM100S09::setup() {
    rt::Session& s = session();
    const Heading h = headingFor(s, mode_.toStdString());
    // Must come before datamode is read further down, otherwise the caller's subtitle would be
    // shown instead of the one for the mode.
    if (h.subtitle) s.vars.setText("datamode", *h.subtitle);
    form_->PLNAME->setText(QString::fromStdString(h.heading));
    form_->lblColour->setVisible(h.colourShown);
    form_->COLOUR->setVisible(h.colourShown);
    form_->COLOUR->setText(QString::fromStdString(h.colour));

    // 1. The drag cursors; Links Enabled ticked.
    setProperty("nodropicon", QStringLiteral("nodrop"));
    setProperty("bullseye", QStringLiteral("bullseye"));
    form_->chkLinks->setChecked(true);
    // Called directly because the check box's toggled signal is not connected yet at this point.
    form_->INFO->setLinksEnabled(true);

    // A missing `info` variable opens the editor with empty notes.
    memo_ = MemoText::fromRaw(QString::fromStdString(s.vars.textOr("info", "")));
    form_->INFO->setTabChangesFocus(false);
    form_->INFO->setPlainText(memo_.display());
    // What the widget holds is the baseline; a widget that normalised a character counts it as
    // the user's text from here on.
    memo_.update(widgetText());
    form_->DATAMODE->setText(QString::fromStdString(s.vars.textOr("datamode", "")));
    lastsrce_.clear();
    form_->CHANGE->hide();
    changed_ = false;
    // The button starts enabled but without a target; goToWebPage does nothing until one is
    // chosen.
    setWebTarget(QString(), true);

    connect(form_->INFO, &QPlainTextEdit::textChanged, this, [this] { textEdited(); });
    // The Close button: the template's plain close is replaced by the questions of the ways out.
    QObject::disconnect(form_->cmdClose, &QAbstractButton::clicked, this, nullptr);
    on(form_->cmdClose, &QAbstractButton::clicked, "cmdClose.Click", [this] { closeButton(CloseWay::Click); });
    // A right-click or a wheel turn does not raise clicked, so eventFilter has to pick these two
    // up from the button's events.
    form_->cmdClose->installEventFilter(this);
    on(form_->CHANGE, &QAbstractButton::clicked, "CHANGE.Click", [this] { saveChanges(); });
    on(form_->cmdFINDfwd, &QAbstractButton::clicked, "cmdFINDfwd.Click", [this] { findForward(); });
    on(form_->cmdFINDbak, &QAbstractButton::clicked, "cmdFINDbak.Click", [this] { findBackward(); });
    on(form_->cmdPasteFind, &QAbstractButton::clicked, "cmdPasteFind.Click", [this] { pasteFind(); });
    on(form_->PrintInfo, &QAbstractButton::clicked, "PrintInfo.Click", [this] { print(); });
    on(form_->cmdFont8, &QAbstractButton::clicked, "cmdFont8.Click", [this] { setFontSize(8); });
    on(form_->cmdFont10, &QAbstractButton::clicked, "cmdFont10.Click", [this] { setFontSize(10); });
    on(form_->cmdFont12, &QAbstractButton::clicked, "cmdFont12.Click", [this] { setFontSize(12); });
    on(form_->cmdFont14, &QAbstractButton::clicked, "cmdFont14.Click", [this] { setFontSize(14); });
    on(form_->cmdBold, &QAbstractButton::clicked, "cmdBold.Click", [this] { toggleBold(); });

    on(form_->GetWebAddr, &QAbstractButton::clicked, "GetWebAddr.Click", [this] { getWebAddr(); });
    on(form_->PASTEADDR, &QAbstractButton::clicked, "PASTEADDR.Click", [this] { pasteAddr(); });
    on(form_->hyperbutWP, &QAbstractButton::clicked, "hyperbutWP.Click", [this] { goToWebPage(); });
    on(form_->ViewDOCS, &QAbstractButton::clicked, "ViewDOCS.Click", [this] { viewDocs(); });
    on(form_->cmdGoogle, &QAbstractButton::clicked, "cmdGoogle.Click", [this] { google(); });
    on(form_->GetHTML, &QAbstractButton::clicked, "GetHTML.Click", [this] { getHtml(); });
    on(form_->ShowSource, &QAbstractButton::clicked, "ShowSource.Click", [this] { showSource(); });
    on(form_->GetSource, &QAbstractButton::clicked, "GetSource.Click", [this] { getSource(); });
    on(form_->GetLast, &QAbstractButton::clicked, "GetLast.Click", [this] { getLast(); });
    on(form_->cmdSurfBord, &QAbstractButton::clicked, "cmdSurfBord.Click", [this] { surfBoard(); });
    on(form_->chkLinks, &QCheckBox::toggled, "chkLinks.InteractiveChange",
       [this] { form_->INFO->setLinksEnabled(form_->chkLinks->isChecked()); });
    connect(form_->INFO, &ui::LinkEdit::linkActivated, this, [this](const QString& address) {
        guarded("INFO.Hyperlink", [this, address] { rt::hypug(session(), address.toStdString()); });
    });
    // With this policy Qt emits the request signal in place of showing the text widget's standard
    // context menu.
    form_->INFO->setContextMenuPolicy(Qt::CustomContextMenu);
    on(form_->INFO, &QWidget::customContextMenuRequested, "INFO.RightClick", [this] { infoRightClick(); });
    // In a scrolling text widget the mouse events go to the viewport, not to INFO itself, so the
    // click that drops a carried reference is seen only there.
    form_->INFO->viewport()->installEventFilter(this);
    form_->HELP30PD->installEventFilter(this);
    // Each control that has a help code becomes a drop target. A control that already had this
    // filter, such as the help button, does not get its events twice, since Qt keeps a filter
    // object only once per watched object.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (helpCallCode(w->objectName())) {
            w->setAcceptDrops(true);
            w->installEventFilter(this);
        }
    }

    // 6. The screen-ratio scaling, when wanted.
    if (HM004P01::ratioScalingWanted(s)) HM004P01::rescale(s, this);
}

// Uses the raw document text because toPlainText would turn non-breaking spaces into ordinary
// ones, which would then count as edits. Only the paragraph separators are turned into line feeds,
// to match the form that memo_.display() has.
QString HM100S09::widgetText() const {
    QString t = form_->INFO->document()->toRawText();
    t.replace(QChar::ParagraphSeparator, u'\n');
    return t;
}

void HM100S09::textEdited() {
    const QString now = widgetText();
    if (now == memo_.display()) return;  // a change of layout or format only
    // memo_ is brought up to date at each edit, so raw text and position conversions always refer
    // to what the widget shows. Converting a position before this step would use the old text.
    memo_.update(now);
    setChanged();
}

void HM100S09::setChanged() {
    changed_ = true;
    form_->CHANGE->show();
}

// With a selection this is its start, whichever end the cursor stands at. For "ab", CR LF, "cd",
// with the pair shown as one break, the place before "c" is 3 in the widget and 4 in the notes.
int HM100S09::rawCaret() const { return memo_.toRaw(form_->INFO->textCursor().selectionStart()); }

int HM100S09::rawSelectionLength() const {
    const QTextCursor c = form_->INFO->textCursor();
    // Both ends are converted and then subtracted. Converting the length alone would be wrong, as
    // a selected line break can be one character in the widget and two in the notes.
    return memo_.toRaw(c.selectionEnd()) - memo_.toRaw(c.selectionStart());
}

void HM100S09::setRawSelection(int start, int length) { selectRaw(start, length); }

// START and LENGTH count raw characters. The first setPosition moves anchor and caret together,
// dropping an old selection; the second keeps the anchor and so spans the text. A length of 0 only
// places the caret. textCursor() returns a copy, so nothing is visible until setTextCursor.
void HM100S09::selectRaw(int start, int length) {
    QTextCursor c = form_->INFO->textCursor();
    c.setPosition(memo_.toDisplay(start));
    if (length > 0) c.setPosition(memo_.toDisplay(start + length), QTextCursor::KeepAnchor);
    form_->INFO->setTextCursor(c);
}

void HM100S09::findForward() {
    form_->INFO->setFocus();
    int caret = rawCaret();
    // A caret at the very start is first moved to the position nextChar gives. Empty notes are
    // left out, as they have no character to step over.
    if (caret == 0 && memo_.rawLength() > 0) {
        caret = nextChar(memo_.raw(), 0);
        selectRaw(caret, 0);
    }
    const QString what = trimBlanks(form_->txtFind->text());
    form_->txtFind->setText(what);
    // The namespace must be written out, since the plain name would find this member function. The
    // scan begins at rawCaret, which after an earlier hit is the start of the selected match. With
    // no hit the selection stays as it is.
    const int at = notes::findForward(memo_.raw(), caret, what);
    if (at >= 0) {
        selectRaw(at, static_cast<int>(what.size()));
        return;
    }
    session().dialogs().message(
        {"Not found scanning FORWARD", "Result...", rt::Icon::Question, rt::Buttons::Ok, 1, 400});
}

void HM100S09::findBackward() {
    form_->INFO->setFocus();
    int caret = rawCaret();
    const QString raw = memo_.raw();
    // Nothing lies before position 0, so a backward search from there starts at the end instead,
    // taken as the length of the notes after trimming. Repeated clicks therefore come round again
    // from the bottom.
    if (caret == 0) {
        caret = static_cast<int>(trimBlanks(raw).size());
        selectRaw(caret, 0);
    }
    const QString what = trimBlanks(form_->txtFind->text());
    const int at = notes::findBackward(raw, caret, what);
    if (at >= 0) {
        selectRaw(at, static_cast<int>(what.size()));
        return;
    }
    session().dialogs().message(
        {"Not found going BACK", "Result...", rt::Icon::Question, rt::Buttons::Ok, 1, 400});
}

void HM100S09::pasteFind() {
    const QTextCursor c = form_->INFO->textCursor();
    if (!c.hasSelection()) {
        session().dialogs().message(
            {"Select some text from your document", "Hint", rt::Icon::Question, rt::Buttons::Ok, 1, 1000});
        return;
    }
    // rawSlice takes widget positions, so the selection's ends go in unconverted, unlike the
    // positions given to selectRaw. The slice is trimmed before halvesRule sees it.
    form_->txtFind->setText(halvesRule(trimBlanks(memo_.rawSlice(c.selectionStart(), c.selectionEnd()))));
}

void HM100S09::setFontSize(int points) {
    // The size is set on the widgets, not on the text, so it changes the view only and is no part
    // of the notes. The casts give both list entries the same type, which the braces require.
    for (QWidget* w : {static_cast<QWidget*>(form_->INFO), static_cast<QWidget*>(form_->Text1)}) {
        QFont f = w->font();
        f.setPointSize(points);
        w->setFont(f);
    }
}

void HM100S09::toggleBold() {
    QFont f = form_->INFO->font();
    f.setBold(!f.bold());
    form_->INFO->setFont(f);
    QFont t = form_->Text1->font();
    // Text1 and the button take over the editor's new state instead of flipping their own, so the
    // three cannot drift apart.
    t.setBold(f.bold());
    form_->Text1->setFont(t);
    QFont b = form_->cmdBold->font();
    b.setBold(f.bold());
    form_->cmdBold->setFont(b);
}

void HM100S09::print() {
    rt::Session& s = session();
    // While changes are pending memo_ holds text the caller has not received, so printing is
    // refused and no work cursor is created.
    if (changed_) {
        s.dialogs().message({"Changes have not been saved\n\nPRINT not permitted until changes have been saved",
                             "Warning", rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
        return;
    }
    // Uses the code page given by setCodePage, or 1252 when none was given. The cursor has to
    // exist and hold its row before the report is called, which reads everything from it.
    xb::WorkArea& w = s.data.createCursor(
        "workfile", {{"plname", 'C', 50}, {"datamode", 'C', 60}, {"colour", 'C', 30}, {"artnotes", 'M'}},
        codePage_ ? codePage_->number() : 1252);
    // The texts cut to the work file's widths.
    w.append({{"PLNAME", xb::Value::str(rt::cutChars(form_->PLNAME->text().toStdString(), 50))},
              {"DATAMODE", xb::Value::str(rt::cutChars(form_->DATAMODE->text().toStdString(), 60))},
              {"COLOUR", xb::Value::str(rt::cutChars(form_->COLOUR->text().toStdString(), 30))},
              {"ARTNOTES", xb::Value::str(memo_.raw().toStdString())}});
    printHM004R04(s);
}

HM100S09::StorableCheck HM100S09::codePageCheck(const xb::CodePage& cp) {
    // The returned check keeps a pointer, not a copy, so the code page object must live as long as
    // the check, and so as long as the editor that holds it.
    const xb::CodePage* page = &cp;
    return [page](const std::string& utf8) { return rt::unstorableMessage(*page, {utf8}); };
}

void HM100S09::saveChanges() {
    rt::Session& s = session();
    const std::string text = memo_.raw().toStdString();
    // The check runs before any variable is touched: after a refusal acceptchg and `info` are as
    // they were, the editor stays open and the notes still count as changed. Without a check the
    // text is accepted as it is.
    if (storable_) {
        if (std::string why = storable_(text); !why.empty()) {
            s.dialogs().message({why, "Warning", rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
            return;
        }
    }
    s.vars.setLogical("acceptchg", true);
    s.vars.setText("info", text);
    // Set before close(), so that closeEvent does not ask about changes that were just handed
    // over. Both variables are also set by then, ready for the caller when the editor returns.
    leaving_ = true;
    close();
}

void HM100S09::closeButton(CloseWay way) {
    rt::Session& s = session();
    // Unchanged notes close without a question. Any answer but Yes returns before a gesture
    // variable is set, so staying in the editor leaves no request behind.
    if (changed_ && s.dialogs().message({"Discard changes?", "Warning", rt::Icon::Question, rt::Buttons::YesNo, 2,
                                         0}) != rt::Answer::Yes)
        return;
    if (way == CloseWay::RightClick) s.vars.setLogical("getoutprog", true);
    if (way == CloseWay::Wheel) s.vars.setLogical("goscreen1", true);
    leaving_ = true;
    close();
}

void HM100S09::closeEvent(QCloseEvent* e) {
    if (!leaving_ && changed_ && !closing() && !session().ended) {
        // Starts as false, so if the guarded block ends without an answer the window stays open
        // and the changes are kept.
        bool go = false;
        guarded("QueryUnload", [&] {
            go = session().dialogs().message({"Your changes have not been saved\n\nDo you wish to continue (changes "
                                              "will not be saved)",
                                              "Warning", rt::Icon::Question, rt::Buttons::YesNo, 2, 0}) ==
                 rt::Answer::Yes;
        });
        if (!go) {
            // Both requests are withdrawn on No. Left set, they would make closeOnGesture try to
            // close the editor again at the next return from a child screen or view.
            session().vars.setLogical("getoutprog", false);
            session().vars.setLogical("goscreen1", false);
            e->ignore();
            return;
        }
    }
    // Set before done(), so a close event arriving after this point passes without a second
    // question.
    leaving_ = true;
    e->accept();
    // The dialog ends as Rejected even after Save Changes; the caller has to tell the two apart by
    // acceptchg, not by the dialog's result.
    if (!closing()) done(QDialog::Rejected);
}

// Escape drops a carried reference nowhere; otherwise it goes the way of the close box.
void HM100S09::reject() {
    if (!carrying_.isEmpty() && !closing()) {
        cancelCarry();
        return;
    }
    // The base reject runs only when the screen is already closing. Otherwise close() is used,
    // because it passes through closeEvent and so through the question about unsaved changes.
    if (closing())
        ui::Screen::reject();
    else
        close();
}

bool HM100S09::eventFilter(QObject* watched, QEvent* e) {
    // The user's click or key in the editor while a view is open: the editor is active again.
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this) {
        // The press is not consumed here: after the focus step it goes on to the control it was
        // meant for.
        if (view_ && !view_->closing()) focusStep();
        // The application-wide filter is needed only while a view is open and is dropped at the
        // first click or key after that. Filters set on single controls stay in place.
        if (!view_ || view_->closing()) qApp->removeEventFilter(this);
    }
    if (watched == form_->INFO->viewport() && !carrying_.isEmpty() && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        const QPoint at = static_cast<QMouseEvent*>(e)->position().toPoint();
        // The event came to the viewport, so its position is already in the coordinates
        // cursorForPosition expects. The result is a widget position, hence the conversion to raw
        // for dropCarried.
        const int pos = form_->INFO->cursorForPosition(at).position();
        guarded("INFO.Drop", [this, pos] { dropCarried(memo_.toRaw(pos)); });
        // The click is used up by the drop and does not also start a selection in the notes.
        return true;
    }
    if (watched == form_->HELP30PD && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        startHelpDrag();
        return true;
    }
    if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop) {
        // Drag-enter and drag-move events derive from QDropEvent in Qt, so one cast serves all
        // three types.
        auto* d = static_cast<QDropEvent*>(e);
        QWidget* target = nullptr;
        // A drag without the help format, or over something that is no help target, falls through
        // to the normal handling, which lets text be dragged into the notes.
        if (d->mimeData()->hasFormat(QLatin1String(kHelpMime)) && isHelpTarget(watched, &target)) {
            d->setDropAction(Qt::CopyAction);
            d->accept();
            if (e->type() == QEvent::Drop) {
                // The help call runs later from the event queue. The guarded pointer turns null if
                // the control is destroyed in between, and the call is then skipped.
                QPointer<QWidget> t(target);
                // After the drag has ended: the help screen is modal.
                QMetaObject::invokeMethod(this, [this, t] { if (t) guarded("HELP30PD.DragDrop", [this, t] { helpDrop(t); }); },
                                          Qt::QueuedConnection);
            }
            return true;
        }
    }
    if (watched == form_->cmdClose) {
        if (e->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
            guarded("cmdClose.RightClick", [this] { closeButton(CloseWay::RightClick); });
            return true;
        }
        if (e->type() == QEvent::Wheel) {
            guarded("cmdClose.MouseWheel", [this] { closeButton(CloseWay::Wheel); });
            return true;
        }
    }
    return ui::Screen::eventFilter(watched, e);
}

// ---- the tools

bool HM100S09::reactToGestures() { return closeOnGesture(); }

bool HM100S09::closeOnGesture() {
    rt::Session& s = session();
    if (closing()) return true;
    // Returns false when no gesture is waiting, so that callers can use the result as "the editor
    // is going away".
    if (!s.vars.logicalOr("getoutprog", false) && !s.vars.logicalOr("goscreen1", false)) return false;
    // Changed notes are not dropped unasked: the close box's question; No clears the gestures.
    close();
    // Asked again after close(), since the user may have answered No; closeEvent then refused the
    // close and the editor stays.
    return closing();
}

void HM100S09::setNotes(const QString& raw, int caret) {
    memo_ = MemoText::fromRaw(raw);
    {
        // Signals are held back while the whole text is replaced, so textEdited does not run
        // halfway. They are released at the end of the block, and setChanged is called explicitly
        // because no signal did it. setPlainText also clears the widget's undo history.
        const QSignalBlocker quiet(form_->INFO);
        form_->INFO->setPlainText(memo_.display());
    }
    // Takes over what the widget really holds, as in setup(), so later position conversions agree
    // with it.
    memo_.update(widgetText());
    selectRaw(caret, 0);
    setChanged();
}

QString HM100S09::selectedRaw() const {
    const QTextCursor c = form_->INFO->textCursor();
    return memo_.rawSlice(c.selectionStart(), c.selectionEnd());
}

void HM100S09::setWebTarget(const QString& target, bool enabled) {
    webTarget_ = target;
    form_->hyperbutWP->setEnabled(enabled);
}

bool HM100S09::webTargetEnabled() const { return form_->hyperbutWP->isEnabled(); }

void HM100S09::getWebAddr() {
    form_->INFO->setFocus();
    const QString raw = memo_.raw();
    const auto found = findWebAddress(raw, rawCaret());
    // Shown both when the address was found only after wrapping and when there is none at all; in
    // the second case the "not found" message follows it.
    if (!found || found->wrapped)
        session().dialogs().message(
            {"WRAPPING to end of document", "Warning", rt::Icon::Question, rt::Buttons::Ok, 1, 1000});
    if (!found) {
        session().dialogs().message({"Web Page not found", "Information", rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
        setWebTarget(QString(), false);
        form_->WebAddr->clear();
        return;
    }
    // The span counts raw characters, so it cuts from the raw notes here and is converted only
    // inside selectRaw.
    const QString address = raw.mid(found->span.start, found->span.length);
    form_->WebAddr->setText(address);
    setWebTarget(address, true);
    selectRaw(found->span.start, found->span.length);
}

void HM100S09::pasteAddr() {
    // Without a selection the address box and the current target keep their values.
    if (!form_->INFO->textCursor().hasSelection()) return;
    const QString address = halvesRule(trimBlanks(selectedRaw()));
    form_->WebAddr->setText(address);
    setWebTarget(address, true);
}

void HM100S09::goToWebPage() {
    if (webTarget_.isEmpty()) return;  // nothing chosen yet
    rt::hypug(session(), webTarget_.toStdString());
}

bool HM100S09::event(QEvent* e) {
    // Goes straight to QDialog, past ui::Screen's own handling of an activation. A return by click
    // or key is noticed in eventFilter instead.
    if (e->type() == QEvent::WindowActivate && view_ && !view_->closing()) return QDialog::event(e);
    return ui::Screen::event(e);
}

void HM100S09::openView(ui::Screen* view) {
    view_ = view;
    // Lets eventFilter see presses on every control of the editor, including those without a
    // filter of their own.
    qApp->installEventFilter(this);
    // When the view has closed, the editor is the screen on top again (the focus step, should the
    // window system not activate it), and a close-button gesture on the view's Done acts then, not
    // at some later child screen's return.
    connect(view, &QDialog::finished, this, [this, view] {
        // Queued, so that it runs after the view's own closing has finished. The captured view
        // pointer is only compared, never followed, because the view may already be deleted by
        // then.
        QMetaObject::invokeMethod(
            this,
            [this, view] {
                // Not while another view or a modal child (its return does the same) is up.
                if (closing() || (view_ && view_.data() != view && !view_->closing()) ||
                    QApplication::activeModalWidget() != this)
                    return;
                if (!offdoing().isEmpty()) focusStep();
                guarded("ViewClosed", [this] { closeOnGesture(); });
            },
            Qt::QueuedConnection);
    });
    // Comes last, when view_, the filter and the finished connection are in place, so even a view
    // that ends at once is handled.
    openModeless(view);
}

void HM100S09::openDocumentView(const QString& address) {
    std::string why;
    // A refused address raises an error with the reason, and no view is created.
    if (!rt::addressAllowed(address.toStdString(), nullptr, &why)) {
        rt::raiseError(session(), rt::err::HyperlinkError, "Error in hyperlink: " + why,
                       "HM100S34 " + address.toStdString());
        return;
    }
    openView(new HM100S34(session(), address, this));
    closeOnGesture();
}

void HM100S09::viewDocs() {
    const QString address = trimBlanks(form_->WebAddr->text());
    // VIEW works from the text in the address box, whereas Go to Web Page uses webTarget_.
    if (address.isEmpty()) return;
    openDocumentView(address);
}

void HM100S09::infoRightClick() {
    if (form_->INFO->textCursor().hasSelection()) {
        pasteAddr();
        openDocumentView(trimBlanks(form_->WebAddr->text()));
        return;
    }
    // Without a selection the word is looked up at the caret; the position carried by the signal
    // is not used. The word goes to the address box only, and webTarget_ keeps its value.
    const auto word = pickWord(memo_.raw(), rawCaret());
    if (!word) return;
    selectRaw(word->start, word->length);
    form_->WebAddr->setText(memo_.raw().mid(word->start, word->length));
}

void HM100S09::google() {
    const QString text = trimBlanks(form_->txtFind->text());
    if (text.isEmpty()) {
        session().dialogs().message(
            {"Enter some text in the FIND field below", "Hint", rt::Icon::Question, rt::Buttons::Ok, 1, 1000});
        return;
    }
    if (!searchHostUsable(session())) return;  // refused before any view opens
    openView(new HM100S35(session(), text, this));
    closeOnGesture();
}

void HM100S09::getHtml() {
    const std::string path = session().dialogs().openFile("Select a File Name for inclusion in this Document", "", "OK");
    if (path.empty()) return;  // cancelled: the notes stay as they were, unchanged
    const QString raw = memo_.raw();
    const int caret = rawCaret();
    const QString name = QString::fromStdString(path);
    // Both helpers need the same old text and caret, which is why these were read into locals
    // before setNotes replaces the notes. Only the file's name goes in; the file itself is not
    // opened.
    setNotes(insertFileName(raw, caret, name), caretAfterFileName(raw, caret, name));
}

void HM100S09::showSource() {
    rt::Session& s = session();
    const auto hint = [&s](const std::string& text) {
        s.dialogs().message({text, "Hint", rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
    };
    if (!form_->INFO->textCursor().hasSelection()) {
        hint("No Text selected\n\nHighlight Source reference in the notes above and try again");
        return;
    }
    const QString digits = referenceDigits(selectedRaw());
    if (digits.isEmpty()) {
        hint("No numbers in selected text\n\nHighlight Source reference in the notes above and try again");
        return;
    }
    xb::WorkArea& t = s.data.area("artsourc");
    // A successful seek leaves `artsourc` on the record found, from which author and title are
    // then read.
    if (!t.seek(xb::Value::number(digits.toDouble()), "bookmagno")) {
        hint("Ref:- " + digits.toStdString() + "\n\nNo matching record found in SOURCE\n\nTry again");
        return;
    }
    s.dialogs().message({"Ref:- " + digits.toStdString() + "\n\nAuthor:- " + t.str("author") + "\n\nTitle:-" +
                             t.str("title"),
                         "Source Details", rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
    // Reached only after a successful lookup, so a failed Show leaves the earlier reference
    // available to Last. Unlike Get, Show starts no carry.
    lastsrce_ = referenceText(digits);
    form_->Text1->setText(lastsrce_);
}

void HM100S09::getSource() {
    // The picker writes its choice through a pointer to this local, so openChild must not return
    // before the picker is done with it. No choice leaves the last reference as it was.
    std::optional<long> chosen;
    if (!openChild(new HM100S17(session(), &chosen, this))) return;
    if (!chosen) return;
    lastsrce_ = referenceText(*chosen);
    form_->Text1->setText(lastsrce_);
    startCarry(lastsrce_);
}

void HM100S09::getLast() {
    form_->Text1->setText(lastsrce_);
    startCarry(lastsrce_);
}

void HM100S09::startCarry(const QString& text) {
    form_->Text1->selectAll();
    carrying_ = text;
    // Before any reference has been shown or chosen the text is empty; then no carry begins and
    // the pointer keeps its shape.
    if (carrying_.isEmpty()) return;
    form_->INFO->viewport()->setCursor(Qt::DragCopyCursor);
}

void HM100S09::cancelCarry() {
    carrying_.clear();
    form_->INFO->viewport()->unsetCursor();
}

void HM100S09::dropCarried(int rawPos) {
    // Copied first, because cancelCarry empties carrying_.
    const QString text = carrying_;
    cancelCarry();
    if (text.isEmpty()) return;
    QTextCursor c = form_->INFO->textCursor();
    // Moving the cursor also drops its selection, so the reference is inserted and does not
    // replace text that was selected.
    c.setPosition(memo_.toDisplay(rawPos));
    c.insertText(text);  // a change of the notes' text: the changed state follows
    form_->INFO->setTextCursor(c);
    form_->INFO->setFocus();
}

void HM100S09::surfBoard() {
    if (!openChild(new SURFBORD(session(), this))) return;
}

bool HM100S09::isHelpTarget(QObject* o, QWidget** control) const {
    auto* w = qobject_cast<QWidget*>(o);
    // Drops on the notes arrive at the viewport, which has no help code of its own, so INFO stands
    // in for it. CONTROL is written only when the result is true.
    if (w == form_->INFO->viewport()) w = form_->INFO;
    if (!w || w->window() != this || !helpCallCode(w->objectName())) return false;
    if (control) *control = w;
    return true;
}

void HM100S09::startHelpDrag() {
    auto* drag = new QDrag(form_->HELP30PD);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kHelpMime), QByteArray("HELP30PD"));
    drag->setMimeData(mime);
    // Qt shows the no-drop sign while nothing under the pointer accepts the drag, and the bullseye
    // where eventFilter accepted it as a copy. Qt also deletes the drag and its data afterwards.
    drag->setDragCursor(dragCursor(false), Qt::IgnoreAction);
    drag->setDragCursor(dragCursor(true), Qt::CopyAction);
    drag->exec(Qt::CopyAction);
}

void HM100S09::helpDrop(QWidget* target) {
    QWidget* control = nullptr;
    if (!isHelpTarget(target, &control)) return;
    rt::Session& s = session();
    // Reading the code without a test relies on isHelpTarget having found one for this control.
    // callcode must be set before the help screen opens.
    s.vars.setText("callcode", *helpCallCode(control->objectName()));
    openHelpScreen();
}

void HM100S09::openHelpScreen() { openChild(new ui::HM000S01(session(), this)); }

}  // namespace notes
