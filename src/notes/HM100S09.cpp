#include "notes/HM100S09.h"

#include "ui_HM100S09.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "common/storable.h"
#include "notes/HM004R04.h"
#include "plantdata/plname.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace notes {

namespace {

bool beginsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string varText(const rt::Session& s, const char* name) {
    const rt::Var* v = s.vars.find(name);
    if (!v || v->type != rt::VarType::Scalar || v->scalar.kind != xb::Kind::Text) return {};
    return v->scalar.text;
}

// The hybrid-genus mark: hybridG when it exists and is not empty, put before the genus directly.
std::string hybridGenus(const rt::Session& s) {
    std::string m = varText(s, "hybridG");
    return xb::alltrim(m).empty() ? std::string() : m;
}
// The hybrid-species part: hybridSP and one blank when it exists and is not empty.
std::string hybridSpecies(const rt::Session& s) {
    std::string m = varText(s, "hybridSP");
    return xb::alltrim(m).empty() ? std::string() : m + " ";
}

// The plant display name of the current plant as the editor shows it, and the plant's colour.
std::string plantName(rt::Session& s, std::string& colour) {
    std::string name = HM004P01::getPlname(s, false, false, true, true, true, true, true);
    colour = xb::alltrim(s.data.area("plants").str("colour"));
    return name;
}

}  // namespace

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
        if (xb::alltrim(species).empty())
            h.heading += " (Species name not defined)";
        else
            h.heading += " " + hybridSpecies(s) + xb::alltrim(species);
    } else if (beginsWith(mode, "Cultivar")) {
        h.heading = "Plant name:- " + plantName(s, h.colour);
        h.colourShown = true;
    } else if (beginsWith(mode, "Specimen")) {
        h.heading = "Plant name:- " + plantName(s, h.colour);
        xb::WorkArea& sp = s.data.area("specimen");
        h.heading += " ** SPECIMEN:- " + sp.str("gardref") + " - " + sp.str("specimende");
        h.colourShown = true;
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
}

HM100S09::~HM100S09() = default;

void HM100S09::buildControls() {
    form_ = std::make_unique<Ui::HM100S09>();
    form_->setupUi(this);
}

void HM100S09::setup() {
    rt::Session& s = session();
    const Heading h = headingFor(s, mode_.toStdString());
    if (h.subtitle) s.vars.setText("datamode", *h.subtitle);
    form_->PLNAME->setText(QString::fromStdString(h.heading));
    form_->lblColour->setVisible(h.colourShown);
    form_->COLOUR->setVisible(h.colourShown);
    form_->COLOUR->setText(QString::fromStdString(h.colour));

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

    connect(form_->INFO, &QPlainTextEdit::textChanged, this, [this] { textEdited(); });
    // The Close button: the template's plain close is replaced by the questions of the ways out.
    QObject::disconnect(form_->cmdClose, &QAbstractButton::clicked, this, nullptr);
    on(form_->cmdClose, &QAbstractButton::clicked, "cmdClose.Click", [this] { closeButton(CloseWay::Click); });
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
}

QString HM100S09::widgetText() const {
    QString t = form_->INFO->document()->toRawText();
    t.replace(QChar::ParagraphSeparator, u'\n');
    return t;
}

void HM100S09::textEdited() {
    const QString now = widgetText();
    if (now == memo_.display()) return;  // a change of layout or format only
    memo_.update(now);
    setChanged();
}

void HM100S09::setChanged() {
    changed_ = true;
    form_->CHANGE->show();
}

int HM100S09::rawCaret() const { return memo_.toRaw(form_->INFO->textCursor().selectionStart()); }

int HM100S09::rawSelectionLength() const {
    const QTextCursor c = form_->INFO->textCursor();
    return memo_.toRaw(c.selectionEnd()) - memo_.toRaw(c.selectionStart());
}

void HM100S09::setRawSelection(int start, int length) { selectRaw(start, length); }

void HM100S09::selectRaw(int start, int length) {
    QTextCursor c = form_->INFO->textCursor();
    c.setPosition(memo_.toDisplay(start));
    if (length > 0) c.setPosition(memo_.toDisplay(start + length), QTextCursor::KeepAnchor);
    form_->INFO->setTextCursor(c);
}

void HM100S09::findForward() {
    form_->INFO->setFocus();
    int caret = rawCaret();
    if (caret == 0 && memo_.rawLength() > 0) {
        caret = 1;
        selectRaw(caret, 0);
    }
    const QString what = trimBlanks(form_->txtFind->text());
    form_->txtFind->setText(what);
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
    form_->txtFind->setText(halvesRule(trimBlanks(memo_.rawSlice(c.selectionStart(), c.selectionEnd()))));
}

void HM100S09::setFontSize(int points) {
    QFont f = form_->INFO->font();
    f.setPointSize(points);
    form_->INFO->setFont(f);
}

void HM100S09::toggleBold() {
    QFont f = form_->INFO->font();
    f.setBold(!f.bold());
    form_->INFO->setFont(f);
    QFont b = form_->cmdBold->font();
    b.setBold(f.bold());
    form_->cmdBold->setFont(b);
}

void HM100S09::print() {
    rt::Session& s = session();
    if (changed_) {
        s.dialogs().message({"Changes have not been saved\n\nPRINT not permitted until changes have been saved",
                             "Warning", rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
        return;
    }
    xb::WorkArea& w = s.data.createCursor(
        "workfile", {{"plname", 'C', 50}, {"datamode", 'C', 60}, {"colour", 'C', 30}, {"artnotes", 'M'}});
    w.append({{"PLNAME", xb::Value::str(form_->PLNAME->text().toStdString())},
              {"DATAMODE", xb::Value::str(form_->DATAMODE->text().toStdString())},
              {"COLOUR", xb::Value::str(form_->COLOUR->text().toStdString())},
              {"ARTNOTES", xb::Value::str(memo_.raw().toStdString())}});
    printHM004R04(s);
}

HM100S09::StorableCheck HM100S09::codePageCheck(const xb::CodePage& cp) {
    const xb::CodePage* page = &cp;
    return [page](const std::string& utf8) { return rt::unstorableMessage(*page, {utf8}); };
}

void HM100S09::saveChanges() {
    rt::Session& s = session();
    const std::string text = memo_.raw().toStdString();
    if (storable_) {
        if (std::string why = storable_(text); !why.empty()) {
            s.dialogs().message({why, "Warning", rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
            return;
        }
    }
    s.vars.setLogical("acceptchg", true);
    s.vars.setText("info", text);
    leaving_ = true;
    close();
}

void HM100S09::closeButton(CloseWay way) {
    rt::Session& s = session();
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
        bool go = false;
        guarded("QueryUnload", [&] {
            go = session().dialogs().message({"Your changes have not been saved\n\nDo you wish to continue (changes "
                                              "will not be saved)",
                                              "Warning", rt::Icon::Question, rt::Buttons::YesNo, 2, 0}) ==
                 rt::Answer::Yes;
        });
        if (!go) {
            session().vars.setLogical("getoutprog", false);
            session().vars.setLogical("goscreen1", false);
            e->ignore();
            return;
        }
    }
    leaving_ = true;
    e->accept();
    if (!closing()) done(QDialog::Rejected);
}

// Escape goes the way of the close box.
void HM100S09::reject() {
    if (closing())
        ui::Screen::reject();
    else
        close();
}

bool HM100S09::eventFilter(QObject* watched, QEvent* e) {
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

}  // namespace notes
