/*
 * Runs the screen that adds, changes or deletes one care classification. The setup step decides
 * between adding and changing, and in the second case copies the current cultures record into
 * members that later stand for the state as loaded. Add and Change first pass the typed texts
 * through takeTexts and storable, then write; Delete skips both and checks usage instead. Change
 * and Delete write through rt::writeLoaded with the loaded record, so setup must have run before
 * either is called.
 */
#include "programs/HM611/HM611S02.h"

#include "ui_HM611S02.h"

#include "common/storable.h"
#include "common/text.h"
#include "plantdata/cultures.h"
#include "ui/uglink.h"
#include "xbase/error.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace hm611 {

namespace {
// Both helpers convert through UTF-8, the encoding Qt uses for std::string. What the boxes hold
// may therefore not fit the tables' code page, which is why storable is asked before a write.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string text(const QLineEdit* e) { return e->text().toStdString(); }
}  // namespace

HM611S02::HM611S02(rt::Session& s, QWidget* parent) : ui::Screen(s, "HM611S02", parent) {
    options().gestures = ui::Gestures::None;
    options().afterChild = ui::AfterChild::Stay;
}

// Defined here, where ui_HM611S02.h makes the form type complete; the unique_ptr cannot delete a
// type that is only declared, as it is in the header.
HM611S02::~HM611S02() = default;

void HM611S02::buildControls() {
    form_ = std::make_unique<Ui::HM611S02>();
    form_->setupUi(this);
}

void HM611S02::setup() {
    rt::Session& s = session();
    // Read once: the rest of the screen goes by adding_, so a later change of the program variable
    // does not switch its mode.
    adding_ = s.vars.logicalOr("adding", false);
    const std::string initchar = s.vars.textOr("initchar", HM011P01::kInitchar);
    // The mode line is wide enough for the whole of its text at any window size.
    auto showMode = [this](const char* text) {
        QLineEdit* m = form_->modemsg;
        m->setText(text);
        const QMargins tm = m->textMargins();
        // Adds up the text's width, the text margins, the frame (the widget's width less its
        // contents) and 16 pixels to spare.
        m->setMinimumWidth(m->fontMetrics().horizontalAdvance(m->text()) + tm.left() + tm.right() +
                           (m->width() - m->contentsRect().width()) + 16);
    };
    // The two boxes only show the flags. Blocking mouse and focus keeps the user from changing
    // them without giving them the greyed look of disabled boxes.
    form_->hm629in->setAttribute(Qt::WA_TransparentForMouseEvents);
    form_->hm629out->setAttribute(Qt::WA_TransparentForMouseEvents);
    form_->hm629in->setFocusPolicy(Qt::NoFocus);
    form_->hm629out->setFocusPolicy(Qt::NoFocus);
    if (adding_) {
        // No record is loaded, so both hold the filler text. The comparisons with loaded texts use
        // an empty string instead while adding_ is true.
        ocode_ = odesc_ = initchar;
        showMode("Adding a Culture Profile");
        for (QWidget* w : {static_cast<QWidget*>(form_->lblNote1), static_cast<QWidget*>(form_->lblNote2),
                           static_cast<QWidget*>(form_->hm629in), static_cast<QWidget*>(form_->hm629out),
                           static_cast<QWidget*>(form_->usageFrame), static_cast<QWidget*>(form_->cmdChange),
                           static_cast<QWidget*>(form_->cmdDelete)})
            w->hide();
        form_->PHtrigger->setChecked(false);
        form_->culturede->clear();
        form_->culturedea->clear();
    } else {
        xb::WorkArea& c = s.data.area("cultures");
        ocode_ = xb::rtrim(c.str("culturecd"));
        odesc_ = c.str("culturede");
        odone_ = c.str("culturedea");
        // Only the code and the to-do text identify the record. The done text and PHtrigger are
        // not listed, so a change to those does not make it a different classification.
        loaded_ = rt::LoadedRecord(c, {{"culturecd"}, {"culturede", rt::Same::NoCase}});
        form_->culturede->setText(q(xb::rtrim(odesc_)));
        form_->culturedea->setText(q(xb::rtrim(odone_)));
        form_->PHtrigger->setChecked(c.logical("PHtrigger"));
        showMode("Changing a Culture Profile");
        form_->cmdAdd->hide();
        // Either flag is enough. The value disables Delete here, and normaliseDescription uses it
        // to decide on the leading "*".
        protected_ = c.logical("hm629in") || c.logical("hm629out");
        form_->hm629in->setChecked(c.logical("hm629in"));
        form_->hm629out->setChecked(c.logical("hm629out"));
        form_->cmdDelete->setEnabled(!protected_);
        for (QWidget* w : {static_cast<QWidget*>(form_->lblNote1), static_cast<QWidget*>(form_->lblNote2),
                           static_cast<QWidget*>(form_->hm629in), static_cast<QWidget*>(form_->hm629out)})
            w->setVisible(protected_);
        usage_ = HM011P01::countUsage(s, ocode_);
        showUsage(usage_);
    }
    on(form_->cmdAdd, &QAbstractButton::clicked, "cmdAdd.Click", [this] { add(); });
    on(form_->cmdChange, &QAbstractButton::clicked, "cmdChange.Click", [this] { change(); });
    on(form_->cmdDelete, &QAbstractButton::clicked, "cmdDelete.Click", [this] { deleteCulture(); });
    // editingFinished comes when the box loses focus or Return is pressed, so the text is tidied
    // on leaving and not at each keystroke.
    on(form_->culturede, &QLineEdit::editingFinished, "culturede.Valid", [this] { leaveBox(true); });
    on(form_->culturedea, &QLineEdit::editingFinished, "culturedea.Valid", [this] { leaveBox(false); });
    ui::userGuideLink(this, form_->UGlink, "UG611S0201");
}

void HM611S02::showUsage(const HM011P01::Usage& u) {
    form_->ntasks->setText(QString::number(u.tasks));
    form_->ntaskheds->setText(QString::number(u.taskheds));
    form_->nevents->setText(QString::number(u.spevents));
}

void HM611S02::warn(const char* text, const char* title, rt::Icon icon) {
    session().dialogs().message({text, title, icon, rt::Buttons::Ok, 1, 0});
}

void HM611S02::leaveBox(bool todo) {
    QLineEdit* box = todo ? form_->culturede : form_->culturedea;
    const std::string loaded = adding_ ? std::string() : (todo ? odesc_ : odone_);
    const QString t = q(HM011P01::normaliseDescription(text(box), protected_, loaded));
    // Setting the text resets the cursor and the undo history, so it is done only when the rule
    // changed something.
    if (t != box->text()) box->setText(t);
}

bool HM611S02::takeTexts(std::string& todo, std::string& done) {
    // Normalised again here, so the result does not depend on the boxes having been left first,
    // for instance when add or change is called directly.
    todo = HM011P01::normaliseDescription(text(form_->culturede), protected_, adding_ ? std::string() : odesc_);
    done = HM011P01::normaliseDescription(text(form_->culturedea), protected_, adding_ ? std::string() : odone_);
    if (todo.empty()) {
        warn("To Do Description cannot be blank", "Warning");
        form_->culturede->setFocus();
        return false;
    }
    if (done.empty()) {
        warn("Done Description cannot be blank", "Warning");
        form_->culturedea->setFocus();
        return false;
    }
    form_->culturede->setText(q(todo));
    form_->culturedea->setText(q(done));
    return true;
}

bool HM611S02::storable(const std::string& todo, const std::string& done) {
    xb::WorkArea& c = session().data.area("cultures");
    // The texts are tested one at a time so that the cursor goes to the box whose text was
    // refused.
    if (!rt::checkStorable(session(), c, {todo})) {
        form_->culturede->setFocus();
        return false;
    }
    if (!rt::checkStorable(session(), c, {done})) {
        form_->culturedea->setFocus();
        return false;
    }
    return true;
}

void HM611S02::add() {
    rt::Session& s = session();
    std::string todo, done;
    if (!takeTexts(todo, done) || !storable(todo, done)) return;
    const plantdata::NewCulture nc =
        plantdata::addCulture(s.data.area("cultures"), todo, done, form_->PHtrigger->isChecked());
    // A duplicate keeps the screen open so the text can be corrected. Running out of codes closes
    // it, as no other text would help: 26 capitals and 26 small letters make the 52.
    switch (nc.result) {
        case plantdata::AddCulture::Duplicate:
            warn("This Culture Description already exists", "Warning:- Cannot add");
            return;
        case plantdata::AddCulture::NoCode:
            warn("No more codes available\n\nA Max of 52 allowed. All used up", "WARNING");
            break;
        default:
            break;
    }
    close();
}

void HM611S02::change() {
    rt::Session& s = session();
    std::string todo, done;
    if (!takeTexts(todo, done) || !storable(todo, done)) return;
    xb::WorkArea& c = s.data.area("cultures");
    const rt::Written w = rt::writeLoaded(
        s, c, loaded_,
        [&]() -> std::optional<rt::Refusal> {
            // A text that differs from the loaded one only in case or outer blanks, such as
            // "water" to "Water", needs no duplicate test. For any other text the screen's own
            // code is passed along with it.
            if (xb::upperText(rt::trim(todo)) == xb::upperText(rt::trim(odesc_)) ||
                !plantdata::cultureDescriptionTaken(c, todo, ocode_))
                return std::nullopt;
            return rt::Refusal{"This Profile already exists", "Warning:- Cannot change"};
        },
        [&] {
            c.replace({{"culturede", xb::Value::str(plantdata::cultureText(todo))},
                       {"culturedea", xb::Value::str(plantdata::cultureText(done))},
                       {"PHtrigger", xb::Value::boolean(form_->PHtrigger->isChecked())}});
        });
    // A refusal leaves the screen open with the typed texts; every other outcome closes it.
    if (w != rt::Written::Refused) close();
}

void HM611S02::deleteCulture() {
    rt::Session& s = session();
    // Repeats the rule behind the hidden or disabled button, since this method is public and can
    // be called without it.
    if (adding_ || protected_) return;
    auto inUse = [this] {
        warn("CANNOT DELETE\n\nThis Classification is in use", "Warning", rt::Icon::Question);
    };
    // The counts taken at setup give a quick answer before the user is asked anything.
    if (usage_.any()) {
        inUse();
        return;
    }
    // The name in the box must still be the one loaded, so the user confirms deleting what is on
    // view. Case and outer blanks do not count.
    if (xb::upperText(rt::trim(text(form_->culturede))) != xb::upperText(rt::trim(odesc_))) {
        warn("Do not tamper with a name before attempting to delete\nUse Escape button and try again",
             "Warning:- Cannot delete");
        return;
    }
    rt::MessageSpec ask{"Do you wish to delete this Profile\n\nAll usage by PLANTS will also be deleted", "Warning",
                        rt::Icon::Question, rt::Buttons::YesNo, 2, 0};
    if (s.dialogs().message(ask) != rt::Answer::Yes) {
        warn("Record was NOT deleted", "Warning", rt::Icon::Information);
        return;
    }
    s.dialogs().waitWindow("Please wait", -1);
    // The usage as it is now: another user may have planned or recorded care with it meanwhile.
    usage_ = HM011P01::countUsage(s, ocode_);
    if (usage_.any()) {
        showUsage(usage_);
        inUse();
        return;
    }
    xb::WorkArea& c = s.data.area("cultures");
    // Both deletions sit in the write step, so careplan rows go only if the classification is
    // still the one loaded. deleteCareplan moves the careplan area alone, which leaves cultures on
    // the record that deleteRecord then marks.
    rt::writeLoaded(s, c, loaded_, {}, [&] {
        HM011P01::deleteCareplan(s, ocode_);
        c.deleteRecord();
    });
    close();
}

}  // namespace hm611
