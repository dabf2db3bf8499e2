/*
 * Leads the user through the rows of the table tutorial that share one tutorno, in the order of
 * their step numbers, and lets an editor add, change, insert and delete steps. orecno_ is the
 * record number of the step shown, 0 for none; the methods share one work area, so they return to
 * it before they touch the current step. The session variable stepno carries the position between
 * screens: setup seeks by it, showStep sets it and closeSteps advances it. filling_ keeps changes
 * made by the code from being counted in echgs_ as the user's edits.
 */
#include "ui/HMT01S01.h"

#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "ui_HMT01S01.h"

namespace ui {

namespace {
// Fills the English text when a step is entered in the other language, and the other text when
// pendingOther cannot find the language's own wording.
constexpr const char* kPending = "Pending Translation";
}

// The calling screen's code is kept as text to be compared with the formcd of the steps, and it is
// the default screen of a new step.
HMT01S01::HMT01S01(rt::Session& s, const QString& callingScreen, QWidget* parent)
    : Screen(s, QStringLiteral("HMT01S01"), parent), callformcd_(callingScreen.toStdString()) {
    options().registers = false;
    options().keepsLayout = false;
    options().rescales = false;
    options().languageFlag = false;
    options().tutorialButton = false;
    options().closeButtonCloses = false;
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

HMT01S01::~HMT01S01() = default;

void HMT01S01::buildControls() {
    form_ = std::make_unique<Ui::HMT01S01>();
    form_->setupUi(this);
    auto& f = *form_;
    on(f.cmdClose, &QPushButton::clicked, "cmdClose.Click", [this] { closeClick(); });
    on(f.cmdNext, &QPushButton::clicked, "cmdNext.Click", [this] { nextClick(); });
    on(f.cmdPrev, &QPushButton::clicked, "cmdPrev.Click", [this] { prevClick(); });
    on(f.chkDone, &QCheckBox::clicked, "chkDone.Click", [this] { doneClick(); });
    on(f.cmdAdd, &QPushButton::clicked, "cmdAdd.Click", [this] { addClick(); });
    on(f.cmdUp, &QPushButton::clicked, "cmdUp.Click", [this] { upClick(); });
    on(f.cmdIns, &QPushButton::clicked, "cmdIns.Click", [this] { insClick(); });
    on(f.cmdDel, &QPushButton::clicked, "cmdDel.Click", [this] { delClick(); });
    on(f.optEnglish, &QRadioButton::clicked, "optEnglish.Click", [this] { languageClick(false); });
    on(f.optOther, &QRadioButton::clicked, "optOther.Click", [this] { languageClick(true); });
    // textChanged also fires when the code fills the box, so filling_ is tested here. textEdited
    // and clicked fire for the user's own actions only.
    auto changed = [this] {
        if (!filling_) echgs_ = true;
    };
    connect(f.edtStepText, &QPlainTextEdit::textChanged, this, changed);
    connect(f.txtFormcd, &QLineEdit::textEdited, this, changed);
    connect(f.chkAutoDone, &QCheckBox::clicked, this, changed);
}

// Opens the table on first use and afterwards returns the same area. The seeks by tutorial and
// step and the skips to a neighbour depend on the order tnoxsno, so it is set whenever another
// order is active.
xb::WorkArea& HMT01S01::tut() {
    rt::Session& s = session();
    xb::WorkArea& wa = s.data.used("tutorial") ? s.data.area("tutorial")
                                               : s.data.use(rt::systemFolder(s), "tutorial");
    if (!xb::iequalsAscii(wa.orderName(), "tnoxsno")) wa.setOrder("tnoxsno");
    return wa;
}

double HMT01S01::tutorno() const { return session().vars.numberOr("tutorno", 0); }
bool HMT01S01::editing() const { return session().vars.logicalOr("plumoguy", false); }
bool HMT01S01::otherActive() const { return form_->optOther->isChecked(); }

// Each number takes ten places, so step 2 sorts before step 10. The first ten characters alone are
// enough to seek the first step of a tutorial, as fillEarlierSteps and laterSteps do.
std::string HMT01S01::keyOf(double tno, double sno) const { return rt::strN(tno, 10) + rt::strN(sno, 10); }

// Letter case and outer blanks do not count: "hm100s68 " and "HM100S68" are the same screen.
bool HMT01S01::sameScreen(const std::string& formcd) const {
    return rt::upper(rt::trim(formcd)) == rt::upper(rt::trim(callformcd_));
}

void HMT01S01::warn(const std::string& text, rt::Icon icon, const std::string& title) {
    rt::MessageSpec m;
    m.text = text;
    m.title = title;
    m.icon = icon;
    m.buttons = rt::Buttons::Ok;
    session().dialogs().message(m);
}

// Puts back the earlier value of filling_ instead of false, because showStep and prepareNewStep
// call this in the middle of their own filling and have more controls to set.
void HMT01S01::setTextBox(const std::string& text) {
    const bool was = filling_;
    filling_ = true;
    form_->edtStepText->setPlainText(QString::fromStdString(text));
    filling_ = was;
}

void HMT01S01::setup() {
    rt::Session& s = session();
    auto& f = *form_;
    filling_ = true;
    f.txtTutorName->setText(QString::fromStdString("Tutorial " + s.vars.textOr("tutorde", "")));
    const std::string lang = s.vars.textOr("olangname", "");
    if (!lang.empty() && lang != s.vars.textOr("initchar", std::string(18, 'x')))
        f.optOther->setText(QString::fromStdString(rt::trim(lang)));
    (s.vars.logicalOr("PA_altlang", false) ? f.optOther : f.optEnglish)->setChecked(true);
    const bool edit = editing();
    for (QWidget* w : std::initializer_list<QWidget*>{f.cmdAdd, f.cmdUp, f.cmdIns, f.cmdDel, f.chkAutoDone})
        w->setVisible(edit);
    f.edtStepText->setReadOnly(!edit);
    f.txtFormcd->setReadOnly(!edit);
    f.lstDun->addItem(QStringLiteral("None"));
    filling_ = false;

    xb::WorkArea& t = tut();
    const double tno = tutorno();
    // stepno is where the previous screen left off, already moved on if closeSteps advanced it
    // there.
    if (t.seek(xb::Value::str(keyOf(tno, s.vars.numberOr("stepno", 0))))) {
        uint32_t current = t.recno();
        if (!sameScreen(t.str("formcd"))) {
            // The user has moved on: the next row tells whether to the right screen.
            t.skip(1);
            // Example: stepno is 4, step 4 belongs to another screen and step 5 to this one. Step
            // 4 is then marked done and step 5 shown. In the other cases a warning is given and
            // step 4 itself is shown.
            if (t.eof()) {
                warn("End of file. No more tutorial steps");
            } else if (t.num("tutorno") == tno && sameScreen(t.str("formcd"))) {
                // The record number is taken before markDone, which moves the pointer back to the
                // old step.
                uint32_t next = t.recno();
                markDone(current);
                current = next;
            } else if (t.num("tutorno") == tno) {
                warn("You have lost your way. Go Back to previous screen");
            } else {
                warn("No more tutorial steps");
            }
        }
        showStep(current);
        if (edit) f.cmdAdd->setEnabled(false);
    } else {
        // No such step exists, so orecno_ stays 0 and the step buttons have nothing to act on. An
        // editor is offered an empty step 1, to be stored with cmdAdd.
        s.vars.setNumber("stepno", 0);
        if (edit) {
            prepareNewStep(1);
            f.cmdUp->setEnabled(false);
            f.cmdNext->setEnabled(false);
        }
    }
}

// Makes RECNO the current step: loads its fields into the controls, sets orecno_ and stepno, and
// moves the window to the position stored with the step. The pointer is back on the step at the
// end.
void HMT01S01::showStep(uint32_t recno) {
    auto& f = *form_;
    xb::WorkArea& t = tut();
    filling_ = true;
    t.go(recno);
    orecno_ = recno;
    // Both languages are kept in memory, so languageClick can switch without reading the table
    // again.
    etut_ = t.get("tutortext").asText();
    otut_ = t.get("otutortext").asText();
    setTextBox(otherActive() ? otut_ : etut_);
    f.chkDone->setChecked(t.logical("donethis"));
    clickivedone_ = t.logical("clickdone");
    f.chkAutoDone->setChecked(clickivedone_);
    const double sno = t.num("stepno");
    session().vars.setNumber("stepno", sno);
    f.txtStepNo->setText(QString::fromStdString(rt::numText(sno)));
    f.txtFormcd->setText(QString::fromStdString(rt::trim(t.str("formcd"))));
    // The tutorial number and the window position are read now because the next skip leaves this
    // row.
    const double tno = t.num("tutorno");
    const QPoint where(static_cast<int>(t.num("leftposn")), static_cast<int>(t.num("topposn")));
    // Looks one row ahead to tell where the next step takes place: "None" at the end of the table
    // or of this tutorial, "Same" for the calling screen, else the screen's code.
    t.skip(1);
    if (t.eof() || t.num("tutorno") != tno)
        f.txtNextScreen->setText(QStringLiteral("None"));
    else if (sameScreen(t.str("formcd")))
        f.txtNextScreen->setText(QStringLiteral("Same"));
    else
        f.txtNextScreen->setText(QString::fromStdString(rt::trim(t.str("formcd"))));
    t.go(recno);
    // Reads orecno_ and the selected language, both of which must be set by now.
    fillEarlierSteps();
    move(where);
    filling_ = false;
}

// Lists the steps that come before the current one, each as its number and the beginning of its
// text, up to 50 characters. On step 3 it lists steps 1 and 2; on the first step, or with no
// current step, the single entry "None".
void HMT01S01::fillEarlierSteps() {
    dun_.clear();
    if (orecno_ != 0) {
        xb::WorkArea& t = tut();
        t.go(orecno_);
        const double tno = t.num("tutorno"), current = t.num("stepno");
        const bool other = otherActive();
        // Seeks with the tutorial number only and so lands on its first step. As the rows come in
        // step order, the loop can stop at the first number that is not below the current one.
        if (t.seek(xb::Value::str(rt::strN(tno, 10)))) {
            for (; !t.eof() && t.num("tutorno") == tno && t.num("stepno") < current; t.skip()) {
                const std::string text = t.get(other ? "otutortext" : "tutortext").asText();
                dun_ << QString::fromStdString(rt::strN(t.num("stepno"), 3) + " " + rt::cutChars(text, 50));
            }
        }
        // The loop has moved the shared pointer, so it is put back on the current step.
        t.go(orecno_);
    }
    if (dun_.isEmpty()) dun_ << QStringLiteral("None");
    form_->lstDun->clear();
    form_->lstDun->addItems(dun_);
}

// Prepares the controls only: no row exists until addClick appends it, and orecno_ is left as it
// was. Update is disabled because it would write to that earlier record.
void HMT01S01::prepareNewStep(double number) {
    auto& f = *form_;
    filling_ = true;
    f.txtStepNo->setText(QString::fromStdString(rt::numText(number)));
    etut_.clear();
    otut_.clear();
    setTextBox("");
    f.txtFormcd->setText(QString::fromStdString(callformcd_));
    f.chkDone->setChecked(false);
    f.chkAutoDone->setChecked(false);
    clickivedone_ = false;
    f.cmdAdd->setEnabled(true);
    f.cmdUp->setEnabled(false);
    filling_ = false;
}

// Leaves the pointer on RECNO; closeSteps relies on this when it reads the step's fields straight
// afterwards.
void HMT01S01::markDone(uint32_t recno) {
    xb::WorkArea& t = tut();
    t.go(recno);
    t.replace("donethis", xb::Value::boolean(true));
}

// Returns true when the caller may go on. Users who are not editing are not asked. Yes gives the
// edits up and clears echgs_, so the question does not come again for them; No is the default
// button and stops the caller.
bool HMT01S01::confirmUnsaved() {
    if (!editing() || !echgs_) return true;
    rt::MessageSpec m;
    m.text = "Changes have not been saved\n\nDo you wish to continue";
    m.title = "Warning";
    m.icon = rt::Icon::Question;
    m.buttons = rt::Buttons::YesNo;
    m.defaultButton = 2;
    if (session().dialogs().message(m) != rt::Answer::Yes) return false;
    echgs_ = false;
    return true;
}

// Looks one row forward (1) or back (-1) and gives its record number only if it belongs to the
// same tutorial; the pointer then returns to the current step. With no current step the result is
// empty, so isFirst and isLast are both true.
std::optional<uint32_t> HMT01S01::neighbour(int direction) {
    if (orecno_ == 0) return std::nullopt;
    xb::WorkArea& t = tut();
    t.go(orecno_);
    const double tno = t.num("tutorno");
    t.skip(direction);
    std::optional<uint32_t> r;
    if (!t.eof() && !t.bof() && t.num("tutorno") == tno) r = t.recno();
    t.go(orecno_);
    return r;
}

bool HMT01S01::isLast() { return !neighbour(1); }
bool HMT01S01::isFirst() { return !neighbour(-1); }

// Gives the record numbers of the steps numbered above AFTER, in ascending step order: with steps
// 1 to 4 and AFTER 2, those of steps 3 and 4. The pointer is left past the rows read, so a caller
// must go to a record before using the area.
std::vector<uint32_t> HMT01S01::laterSteps(double after) {
    xb::WorkArea& t = tut();
    const double tno = tutorno();
    std::vector<uint32_t> out;
    if (t.seek(xb::Value::str(rt::strN(tno, 10))))
        for (; !t.eof() && t.num("tutorno") == tno; t.skip())
            if (t.num("stepno") > after) out.push_back(t.recno());
    return out;
}

// Gives the text to store for a missing translation together with the language number, which is
// taken from the first row of tutorial. A failed lookup warns and falls back to kPending. With
// emptyWhenUndefined a language number of 0 gives an empty text and no warning, which upClick
// takes as a sign to leave the field alone.
std::pair<std::string, double> HMT01S01::pendingOther(bool emptyWhenUndefined) {
    xb::WorkArea& t = tut();
    rt::Session& s = session();
    // The first row of the table, in its natural order.
    const std::string order = t.orderName();
    t.setOrder("");
    t.goTop();
    const bool empty = t.eof();
    const double lang = empty ? 0 : t.num("altlangno");
    // The step order, and the current step if there is one, are put back before any of the returns
    // below, so the caller can go on with the area.
    t.setOrder(order);
    if (orecno_ != 0) t.go(orecno_);
    if (empty) {
        warn("TUTORIAL file is empty. Cannot determine Language code", rt::Icon::Question, "ERROR");
        return {kPending, 0};
    }
    if (lang == 0) {
        if (emptyWhenUndefined) return {"", 0};
        warn("Language code is not defined in TUTORIAL", rt::Icon::Question, "ERROR");
        return {kPending, 0};
    }
    rt::UseTable language(s, "language");
    language->setOrder("altlangno");
    if (!language->seek(xb::Value::number(lang))) {
        warn("Record not found in LANGUAGE", rt::Icon::Question, "ERROR");
        return {kPending, lang};
    }
    return {xb::rtrim(language->get("pendingmsg").asText()), lang};
}

// Moves to the following step of the same tutorial. Past the last step a reader just gets a
// message, while an editor is led on to a new step.
void HMT01S01::nextClick() {
    if (tutorno() == 0) return;
    if (!confirmUnsaved()) return;
    if (auto n = neighbour(1)) {
        showStep(*n);
        if (editing()) {
            form_->cmdAdd->setEnabled(false);
            form_->cmdUp->setEnabled(true);
        }
        return;
    }
    if (!editing()) {
        warn("No more steps");
        return;
    }
    warn("No more steps. You are now adding a new step");
    // The number comes from the box on the screen: after step 5 the new step is 6.
    prepareNewStep(form_->txtStepNo->text().toDouble() + 1);
}

void HMT01S01::prevClick() {
    if (tutorno() == 0) return;
    if (!confirmUnsaved()) return;
    if (auto p = neighbour(-1)) {
        showStep(*p);
        if (editing()) {
            form_->cmdAdd->setEnabled(false);
            form_->cmdUp->setEnabled(true);
        }
        return;
    }
    warn("No more previous steps.");
}

void HMT01S01::doneClick() {
    // The click has already flipped the box by the time the handler runs, so every way out that
    // marks nothing must set it back to what the row says.
    auto restore = [this] {
        const bool was = filling_;
        filling_ = true;
        // The comma expression goes to the record before its field is read; with no current step
        // the table is not touched and the box is cleared.
        form_->chkDone->setChecked(orecno_ != 0 && (tut().go(orecno_), tut().logical("donethis")));
        filling_ = was;
    };
    if (tutorno() == 0) {
        warn("TUTORNO is 0", rt::Icon::Question);
        restore();
        return;
    }
    if (orecno_ == 0) {
        warn("TUTORIALS record no is 0", rt::Icon::Question);
        restore();
        return;
    }
    if (!confirmUnsaved()) {
        restore();
        return;
    }
    // The mark is stored and the box refreshed before moving on, so the box is right even when
    // there is no next step to show.
    markDone(orecno_);
    restore();
    nextClick();
}

// Acts only if the step shown has clickdone set: it is marked done and stepno moves on by one, so
// that the next screen to open the tutorial starts at the following step. Closing on step 4 leaves
// 5. clickivedone_ holds the stored value, so a tick in chkAutoDone counts only after it was
// saved.
void HMT01S01::closeSteps() {
    rt::Session& s = session();
    if (orecno_ != 0 && clickivedone_) {
        xb::WorkArea& t = tut();
        markDone(orecno_);
        const std::string formcd = t.str("formcd");
        const double lang = t.num("altlangno");
        const double next = s.vars.numberOr("stepno", 0) + 1;
        s.vars.setNumber("stepno", next);
        // For an editor a missing next step is created at once with the same screen code. formcd
        // and lang were read above because this seek moves the pointer away from the current step.
        if (editing() && !t.seek(xb::Value::str(keyOf(tutorno(), next)))) {
            t.append({{"TUTORNO", xb::Value::number(tutorno())},
                      {"STEPNO", xb::Value::number(next)},
                      {"FORMCD", xb::Value::str(formcd)},
                      {"ALTLANGNO", xb::Value::number(lang)}});
            s.dialogs().waitWindow("Added record", 0);
        }
    }
}

void HMT01S01::closeClick() {
    if (!confirmUnsaved()) return;
    closeSteps();
    close();
}

void HMT01S01::addClick() {
    if (tutorno() == 0) return;
    auto& f = *form_;
    const std::string text = f.edtStepText->toPlainText().toStdString();
    // Text and screen code are checked before anything is appended, so a refusal leaves the table
    // unchanged and the input in place.
    if (!rt::checkStorable(session(), tut(), {text, f.txtFormcd->text().toStdString()})) return;
    std::string english = text, other;
    double lang = session().vars.numberOr("altlangno", 0);
    // The typed text goes to the active language and the other one gets a placeholder. With
    // English active, the language number comes from pendingOther as well, in place of the
    // session's altlangno.
    if (otherActive()) {
        english = kPending;
        other = text;
    } else {
        auto [pending, l] = pendingOther(false);
        other = pending;
        lang = l;
    }
    xb::WorkArea& t = tut();
    t.append({{"TUTORNO", xb::Value::number(tutorno())},
              {"STEPNO", xb::Value::number(f.txtStepNo->text().toDouble())},
              {"FORMCD", xb::Value::str(f.txtFormcd->text().toStdString())},
              {"TUTORTEXT", xb::Value::str(english)},
              {"OTUTORTEXT", xb::Value::str(other)},
              {"DONETHIS", xb::Value::boolean(false)},
              {"CLICKDONE", xb::Value::boolean(f.chkAutoDone->isChecked())},
              {"LEFTPOSN", xb::Value::number(x())},
              {"TOPPOSN", xb::Value::number(y())},
              {"ALTLANGNO", xb::Value::number(lang)}});
    // The pointer stands on the appended row; showStep makes it the current step and sets orecno_,
    // after which Update and Next have a record to work from.
    showStep(t.recno());
    f.cmdAdd->setEnabled(false);
    f.cmdUp->setEnabled(true);
    f.cmdNext->setEnabled(true);
    echgs_ = false;
}

void HMT01S01::upClick() {
    if (tutorno() == 0 || orecno_ == 0) return;
    auto& f = *form_;
    xb::WorkArea& t = tut();
    const std::string text = f.edtStepText->toPlainText().toStdString();
    if (!rt::checkStorable(session(), t, {text, f.txtFormcd->text().toStdString()})) return;
    t.go(orecno_);
    // Changing stepno moves the row within the order but not its record number, so go(orecno_)
    // below still finds it. Only the text of the active language is written, along with the
    // window's present position.
    t.replace({{"stepno", xb::Value::number(f.txtStepNo->text().toDouble())},
               {"formcd", xb::Value::str(f.txtFormcd->text().toStdString())},
               {"leftposn", xb::Value::number(x())},
               {"topposn", xb::Value::number(y())},
               {"clickdone", xb::Value::boolean(f.chkAutoDone->isChecked())},
               {"altlangno", xb::Value::number(session().vars.numberOr("altlangno", 0))},
               {otherActive() ? "otutortext" : "tutortext", xb::Value::str(text)}});
    if (otherActive()) {
        if (rt::trim(t.get("tutortext").asText()).empty()) t.replace("tutortext", xb::Value::str(kPending));
    } else if (rt::trim(t.get("otutortext").asText()).empty()) {
        // pendingOther visits the first row of the table, so the current record is selected again
        // before the write. An empty result leaves the translation blank.
        auto [pending, lang] = pendingOther(true);
        t.go(orecno_);
        if (!pending.empty()) t.replace("otutortext", xb::Value::str(pending));
    }
    t.go(orecno_);
    // The kept copies are read again, so that a later language switch shows the stored texts,
    // placeholders included.
    etut_ = t.get("tutortext").asText();
    otut_ = t.get("otutortext").asText();
    clickivedone_ = t.logical("clickdone");
    echgs_ = false;
}

// Inserts a step after the current one. With steps 1 to 4 and step 2 current, steps 3 and 4 become
// 4 and 5, and a copy of step 2 with the text "New" becomes step 3. On the last step nothing is
// inserted.
void HMT01S01::insClick() {
    if (orecno_ == 0) return;
    if (isLast()) {
        warn("1. No steps after this step. Insert not necessary", rt::Icon::Question);
        return;
    }
    if (!confirmUnsaved()) return;
    xb::WorkArea& t = tut();
    t.go(orecno_);
    const double current = t.num("stepno");
    // The fields are copied before the loop below moves the pointer. The new step so keeps the
    // screen, position and other fields of the current one, except those set after the loop.
    xb::ValueMap copy = t.scatter();
    // Renumbering moves rows in the tag's order: the rows are collected first.
    for (uint32_t r : laterSteps(current)) {
        t.go(r);
        t.replace("stepno", xb::Value::number(t.num("stepno") + 1));
    }
    copy["STEPNO"] = xb::Value::number(current + 1);
    copy["TUTORTEXT"] = xb::Value::str("New");
    t.append(copy);
    t.go(orecno_);
    warn("Tutorial step inserted", rt::Icon::Question, "Confirmation");
    // Set to the current step so that closeSteps, if it advances, lands on the step just inserted.
    session().vars.setNumber("stepno", current);
    closeSteps();
    close();
}

void HMT01S01::delClick() {
    if (orecno_ == 0) return;
    if (!confirmUnsaved()) return;
    rt::Session& s = session();
    xb::WorkArea& t = tut();
    t.go(orecno_);
    const double current = t.num("stepno");
    if (isLast()) {
        warn("1. Deleting last step", rt::Icon::Question);
        // The only step of a tutorial is not deleted. Otherwise the number of the step before is
        // read first, and stepno falls back to it after the deletion.
        auto prev = neighbour(-1);
        if (!prev) {
            warn("2. This is the only step. Not code for this event", rt::Icon::Question);
            return;
        }
        t.go(*prev);
        const double prevNumber = t.num("stepno");
        t.go(orecno_);
        t.deleteRecord();
        warn("Last step deleted", rt::Icon::Question, "Confirmation");
        s.vars.setNumber("stepno", prevNumber);
    } else {
        const std::vector<uint32_t> later = laterSteps(current);
        t.go(later.front());
        // With steps 1 to 4 and step 2 deleted, the next step has number 3 and will become 2, so
        // stepno is left at 2 and the tutorial goes on with the former step 3.
        const double followingNew = t.num("stepno") - 1;
        t.go(orecno_);
        t.deleteRecord();
        // Goes upward, so each step takes the number just freed: 3 becomes 2 before 4 becomes 3.
        for (uint32_t r : later) {
            t.go(r);
            t.replace("stepno", xb::Value::number(t.num("stepno") - 1));
        }
        s.vars.setNumber("stepno", followingNew);
        warn("Tutorial step deleted", rt::Icon::Question, "Confirmation");
    }
    // The deleted step is no longer the current one: Close's done-marking has nothing to mark.
    orecno_ = 0;
    closeSteps();
    close();
}

void HMT01S01::languageClick(bool other) {
    rt::Session& s = session();
    // The box held the language active before the click: an edit in it is kept.
    if (editing()) (other ? etut_ : otut_) = form_->edtStepText->toPlainText().toStdString();
    // Stored in the session, so screens opened later start in this language too.
    s.vars.setLogical("PA_altlang", other);
    // Filled through setTextBox, so the switch itself does not count as an edit; echgs_ keeps
    // whatever it said before. The list is then rebuilt in the new language, since the radio
    // button has already changed.
    setTextBox(other ? otut_ : etut_);
    fillEarlierSteps();
}

}  // namespace ui
