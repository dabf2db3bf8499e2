/*
 * Puts the current genus of gendata into a family, either one already in families or one created
 * here after a question. setup remembers the record number of the genus and works out its present
 * family. Typing runs a search by first letters whose hit is kept as a record number, and a click
 * on the match box copies that family's full name into the entry box. Nothing is stored until
 * associate looks the name up as a whole, obtains a family code and writes it to the remembered
 * genus. A refused or declined attempt leaves the screen open, a completed one closes it.
 */
#include "programs/HM620/HM620S05.h"

#include "ui_HM620S05.h"

#include <QMouseEvent>

#include "common/storable.h"
#include "common/text.h"
#include "plantdata/families.h"
#include "programs/HM620/HM020P01.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace hm620 {

namespace {
// An empty string counts as blank too, because the search then also ends in npos.
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }
}  // namespace

HM620S05::HM620S05(rt::Session& s, QWidget* parent) : ui::Screen(s, "HM620S05", parent) {
    options().gestures = ui::Gestures::Carry;
    options().afterChild = ui::AfterChild::Stay;
}

HM620S05::~HM620S05() = default;

void HM620S05::buildControls() {
    form_ = std::make_unique<Ui::HM620S05>();
    form_->setupUi(this);
}

void HM620S05::setup() {
    rt::Session& s = session();
    xb::WorkArea& g = s.data.area("gendata");
    // Kept so that associate can return to this genus before writing, wherever the pointer of
    // gendata stands by then.
    orecno_ = g.recno();
    form_->txtGenus->setText(QString::fromStdString(xb::rtrim(g.str("genus"))));
    const std::string code = g.str("familycd");
    currentFamily_.clear();
    if (blank(code)) {
        form_->lblMessage->setText("Adding a Genus to a Family");
    } else {
        xb::WorkArea& f = s.data.area("families");
        xb::Settings& st = s.data.settings;
        const bool exact = st.exact;
        // EXACT is off only for this seek and is put back right after it. The comparison of the
        // whole code, not the seek alone, decides whether the family exists.
        st.exact = false;
        f.setOrder("familycd");
        const bool found = f.seek(xb::Value::str(code)) && xb::textEqualsWhole(plantdata::familyCode(f), code);
        st.exact = exact;
        if (found) {
            currentFamily_ = xb::rtrim(f.str("family"));
            form_->lblMessage->setText("This Genus already belongs to a Family");
        } else {
            currentFamily_ = "Not found in FAMILIES";
            form_->lblMessage->setText("This Genus belongs to a NON EXISTENT Family");
        }
    }
    form_->txtCurrent->setText(QString::fromStdString(currentFamily_));
    // textEdited reports only what the user changes, so the setText calls here and in takeMatch
    // start no new search.
    on(form_->txtNewFamily, &QLineEdit::textEdited, "txtNewFamily.InteractiveChange", [this] { newFamilyChanged(); });
    form_->txtNewFamily->setText(QString::fromStdString(xb::rtrim(s.vars.textOr("family", ""))));
    on(form_->Change, &QAbstractButton::clicked, "Change.Click", [this] { associate(); });
    form_->txtMatch->installEventFilter(this);
}

bool HM620S05::eventFilter(QObject* watched, QEvent* e) {
    // Returning true consumes the left press, so the box does not handle it itself. Other buttons
    // and other widgets go on to the base class.
    if (watched == form_->txtMatch && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        guarded("txtMatch.Click", [this] { takeMatch(); });
        return true;
    }
    return ui::Screen::eventFilter(watched, e);
}

void HM620S05::warn(const char* text, const char* title) {
    session().dialogs().message({text, title, rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
}

void HM620S05::newFamilyChanged() {
    const std::string text = rt::trim(form_->txtNewFamily->text().toStdString());
    // Cleared before the search, so that a click on the match box cannot take a family found for
    // an earlier text.
    lastFound_ = 0;
    if (text.empty()) {
        form_->txtMatch->clear();
        return;
    }
    rt::Session& s = session();
    lastFound_ = HM020P01::findFamilyBeginning(s, text);
    if (lastFound_ != 0)
        form_->txtMatch->setText(QString::fromStdString(xb::rtrim(s.data.area("families").str("family"))));
    else
        form_->txtMatch->clear();
}

void HM620S05::takeMatch() {
    // Without a hit the click does nothing. With one, the family is fetched by its record number,
    // independent of where families was moved since the search.
    if (form_->txtMatch->text().isEmpty() || lastFound_ == 0) return;
    xb::WorkArea& f = session().data.area("families");
    f.go(lastFound_);
    form_->txtNewFamily->setText(QString::fromStdString(xb::rtrim(f.str("family"))));
    form_->Change->setFocus();
}

void HM620S05::associate() {
    rt::Session& s = session();
    // Surrounding blanks are not part of a name (a name is unique ignoring them).
    const std::string name = rt::trim(form_->txtNewFamily->text().toStdString());
    if (blank(name)) {
        warn("New Family name cannot be blank", "Warning");
        form_->txtNewFamily->setFocus();
        return;
    }
    // An empty currentFamily_ means that the genus has no family yet, so there is nothing the name
    // could be unchanged from.
    if (!currentFamily_.empty() && xb::textEqualsWhole(name, currentFamily_)) {
        warn("Family has not been changed", "Warning");
        return;
    }
    xb::WorkArea& f = s.data.area("families");
    if (!rt::checkStorable(s, f, {name})) {
        form_->txtNewFamily->setFocus();
        return;
    }
    std::string code;
    if (uint32_t recno = HM020P01::findFamilyNamed(s, name); recno != 0) {
        f.go(recno);
        code = plantdata::familyCode(f);
    } else {
        const rt::Answer a = s.dialogs().message({"Family:- " + name +
                                                      "\n\nThis is a NEW family name\n\n"
                                                      "Do you wish to ADD this Family to your database?",
                                                  "Decision time...", rt::Icon::Question, rt::Buttons::YesNo, 2, 0});
        if (a != rt::Answer::Yes) {
            warn("Changes were NOT saved\n\nOperation aborted", "Warning...");
            return;
        }
        // The second lookup and the append share one table lock, which ends with this block,
        // before gendata is written.
        try {
            // Another user may have added the name since it was looked up: that family is taken then.
            xb::TableLock lock(f.table());
            if (uint32_t recno = HM020P01::findFamilyNamed(s, name); recno != 0) {
                f.go(recno);
                code = plantdata::familyCode(f);
            } else {
                code = plantdata::addFamily(s, f, name, plantdata::newFamilyLetter(s)).code;
            }
        } catch (const xb::Error& e) {
            // Only the overflow of the family number becomes a message; other errors travel on.
            // The genus has not been touched yet and keeps its family.
            if (e.number() != xb::err::NumericOverflow) throw;
            warn("No more Family numbers are available\n\n999 is the highest Family number", "Warning...");
            return;
        }
    }
    s.vars.setText("familycd", code);
    xb::WorkArea& g = s.data.area("gendata");
    g.go(orecno_);
    g.replace("familycd", xb::Value::str(code));
    warn("Changes were saved\n\nFamily changes apply to ALL plants in this Genus", "Confirmation...");
    close();
}

}  // namespace hm620
