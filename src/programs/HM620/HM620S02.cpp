/*
 * Runs one screen in two modes: adding a family, or changing the one current in families when it
 * opens. setup captures the record in loaded_ and its code in ofamilycd_; from then on the rename,
 * the notes and the delete go through rt::writeLoaded with loaded_, so they do not depend on where
 * the work area stands. A successful add fills the same two members and turns the screen to the
 * changing mode without reopening it. takeName comes before both writes of a name, and the
 * duplicate check is passed along with the write itself.
 */
#include "programs/HM620/HM620S02.h"

#include "ui_HM620S02.h"

#include <QUrl>
#include <vector>

#include "common/links.h"
#include "common/loaded.h"
#include "common/storable.h"
#include "notes/HM100S09.h"
#include "plantdata/families.h"
#include "programs/HM620/HM020P01.h"
#include "ui/entry.h"
#include "xbase/error.h"
#include "xbase/workarea.h"

namespace hm620 {

namespace {
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }
}  // namespace

HM620S02::HM620S02(rt::Session& s, bool adding, QWidget* parent)
    : ui::Screen(s, "HM620S02", parent), adding_(adding) {
    options().gestures = ui::Gestures::Carry;
    // The notes editor's gestures are looked at after it; the tutorial's are not.
    options().afterChild = ui::AfterChild::Stay;
}

HM620S02::~HM620S02() = default;

void HM620S02::buildControls() {
    form_ = std::make_unique<Ui::HM620S02>();
    form_->setupUi(this);
}

void HM620S02::setup() {
    rt::Session& s = session();
    loaded_ = {};
    ofamilycd_.clear();
    // Keeps the text browser from following a link itself; anchorClicked still comes and hands the
    // address to rt::hypug.
    form_->FAMnotes->setOpenLinks(false);
    if (adding_) {
        form_->modemsg->setText("Adding a new FAMILY profile");
        form_->family->clear();
        form_->CHANGE->hide();
        form_->DELETE->hide();
        form_->FAMnotes->hide();
        form_->EdFamilyNote->hide();
    } else {
        // The caller has to leave families on the record to be edited: name, notes, loaded_ and
        // code are all read from there.
        xb::WorkArea& f = s.data.area("families");
        const std::string name = f.str("family");
        form_->modemsg->setText("Changing a Family Profile");
        form_->family->setText(QString::fromStdString(xb::rtrim(name)));
        showNotes(f.str("famnotes"));
        s.vars.setText("family", name);
        loaded_ = rt::LoadedRecord(f, {{"family"}});
        ofamilycd_ = plantdata::familyCode(f);
        form_->ADD->hide();
    }
    // All buttons are connected in both modes, because showChanging later brings up CHANGE, DELETE
    // and EdFamilyNote on a screen opened for adding.
    on(form_->ADD, &QAbstractButton::clicked, "ADD.Click", [this] { add(); });
    on(form_->CHANGE, &QAbstractButton::clicked, "CHANGE.Click", [this] { saveChanges(); });
    on(form_->DELETE, &QAbstractButton::clicked, "DELETE.Click", [this] { deleteFamily(); });
    on(form_->EdFamilyNote, &QAbstractButton::clicked, "EdFamilyNote.Click", [this] { editNotes(); });
    connect(form_->FAMnotes, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        guarded("FAMnotes.LinkClick", [&] { rt::hypug(session(), url.toString().toStdString()); });
    });
}

void HM620S02::showNotes(const std::string& notes) {
    form_->FAMnotes->setHtml(QString::fromStdString(rt::linkedHtml(notes)));
}

// Undoes what setup hid for adding. The member adding_ keeps its value, as setup alone reads it.
void HM620S02::showChanging() {
    form_->ADD->hide();
    form_->CHANGE->show();
    form_->DELETE->show();
    form_->FAMnotes->show();
    form_->EdFamilyNote->show();
    session().vars.setLogical("adding", false);
    form_->modemsg->setText("Changing a Family Profile");
}

void HM620S02::warn(const char* text, const char* title) {
    session().dialogs().message({text, title, rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
}

bool HM620S02::takeName(std::string& name) {
    rt::Session& s = session();
    // Surrounding blanks are not part of a name: the lookup and the write both see it trimmed.
    name = ui::entry(form_->family, loaded_.text("family"));
    // Set before the checks, so the variable holds the typed name even when it is then refused.
    s.vars.setText("family", name);
    if (blank(name)) {
        warn("Family cannot be blank", "Warning");
        form_->family->setFocus();
        return false;
    }
    if (!rt::checkStorable(s, s.data.area("families"), {name})) {
        form_->family->setFocus();
        return false;
    }
    return true;
}

void HM620S02::add() {
    rt::Session& s = session();
    std::string name;
    if (!takeName(name)) return;
    xb::ExactOn exact(s.data.settings);
    xb::WorkArea& f = s.data.area("families");
    plantdata::NewFamily nf;
    try {
        const bool added = rt::writeLocked(
            s, f,
            [&]() -> std::optional<rt::Refusal> {
                // No record of that name gives nullopt, which lets the write go ahead; a Refusal
                // carries the message instead and leaves added false.
                if (HM020P01::findFamilyNamed(s, name) == 0) return std::nullopt;
                return rt::Refusal{"This Family already exists", "Warning:- Cannot Add"};
            },
            [&] { nf = plantdata::addFamily(s, f, name, plantdata::newFamilyLetter(s)); });
        if (!added) return;
    } catch (const xb::Error& e) {
        // Numeric overflow here means the family numbers have run out, the highest being 999;
        // other errors are passed on.
        if (e.number() != xb::err::NumericOverflow) throw;
        warn("No more Family numbers are available\n\n999 is the highest Family number", "Warning:- Cannot Add");
        return;
    }
    // The new family is current: the screen goes on with it as stored, the box showing that too.
    loaded_ = rt::LoadedRecord(f, {{"family"}});
    // deleteFamily finds the genera by this code, so it must be set for a family added just now as
    // well.
    ofamilycd_ = nf.code;
    form_->family->setText(QString::fromStdString(xb::rtrim(loaded_.text("family"))));
    showNotes({});
    showChanging();
}

void HM620S02::saveChanges() {
    rt::Session& s = session();
    std::string name;
    if (!takeName(name)) return;
    xb::ExactOn exact(s.data.settings);
    xb::WorkArea& f = s.data.area("families");
    const rt::Written w = rt::writeLoaded(
        s, f, loaded_,
        [&]() -> std::optional<rt::Refusal> {
            // The family's own name must not count as a duplicate: changing rosaceae to Rosaceae
            // differs in case only, and the lookup would find this very record. Changing it to a
            // name that another family has is refused.
            if (xb::textEqualsNoCase(name, loaded_.text("family")) || HM020P01::findFamilyNamed(s, name) == 0)
                return std::nullopt;
            return rt::Refusal{"This Family already exists"};
        },
        [&] { f.replace("family", xb::Value::str(name)); });
    // Written or gone: the list is filled again when this screen has closed.
    if (w != rt::Written::Refused) close();
}

void HM620S02::deleteFamily() {
    rt::Session& s = session();
    xb::ExactOn exact(s.data.settings);
    // The comparison ignores case, so ROSACEAE in the box for a stored Rosaceae still allows the
    // delete, while Rosacea stops it.
    if (!xb::textEqualsNoCase(ui::entry(form_->family, loaded_.text("family")), loaded_.text("family"))) {
        warn("Do NOT change a profile before attempting to delete a record\n\n"
             "You cannot be sure what you are going to delete\n\n"
             "If you wish to delete this record, Press Escape button and try again",
             "Warning");
        return;
    }
    // The genera of the family, collected before any of them is changed.
    std::vector<uint32_t> genera;
    xb::WorkArea& g = s.data.area("gendata");
    g.setOrder("familycd");
    g.seek(xb::Value::str(ofamilycd_));
    // Only record numbers are kept, since clearing familycd moves a genus within this very order
    // and would throw off the skip.
    for (; !g.eof() && xb::textEqualsWhole(g.str("familycd"), ofamilycd_); g.skip(1)) genera.push_back(g.recno());

    const rt::MessageSpec question{"", "Warning", rt::Icon::Question, rt::Buttons::YesNo, 2, 0};
    rt::MessageSpec ask = question;
    if (!genera.empty()) {
        ask.text = "There are " + std::to_string(genera.size()) +
                   " Genera using this Family description\n\n"
                   "If you delete this record, these Genera will lose their Family definition\n\n"
                   "Consider giving the Genera a correct Family name\n\n"
                   "Are you sure you wish to delete this record ?";
    } else {
        ask.text = "Are you sure you wish to delete this record ?";
    }
    if (s.dialogs().message(ask) != rt::Answer::Yes) return;
    xb::WorkArea& f = s.data.area("families");
    // A family another user deleted or renamed meanwhile keeps its genera: nothing is written.
    rt::writeLoaded(s, f, loaded_, {}, [&] {
        // The codes are cleared in the same write as the delete, so the genera collected do not
        // keep the code of a deleted family.
        for (uint32_t r : genera) {
            g.go(r);
            g.replace("familycd", xb::Value::str(""));
        }
        f.deleteRecord();
    });
    close();
}

void HM620S02::editNotes() {
    rt::Session& s = session();
    xb::WorkArea& f = s.data.area("families");
    f.go(loaded_.recno());
    // The editor's heading names the family whose notes it edits, not a name typed and refused.
    s.vars.setText("family", f.str("family"));
    s.vars.setText("info", f.str("famnotes"));
    s.vars.setText("datamode", "Family Notes");
    // A true left by an earlier editor would otherwise be taken as acceptance of this one.
    s.vars.setLogical("acceptchg", false);
    auto* editor = new notes::HM100S09(s, "Family", this);
    editor->setCodePage(f.table().codePage());
    const bool stayed = openChild(editor, [this] {
        rt::Session& s = session();
        if (!s.vars.logicalOr("acceptchg", false)) return;
        xb::WorkArea& f = s.data.area("families");
        const rt::Written w = rt::writeLoaded(s, f, loaded_, {}, [&] {
            f.replace("famnotes", xb::Value::str(s.vars.textOr("info", "")));
            // Read back from the field, so the screen shows the notes as the table holds them.
            showNotes(f.str("famnotes"));
        });
        if (w == rt::Written::Gone) close();
    });
    // The callback may have closed the screen because the family was gone; then the flags below
    // are not looked at.
    if (!stayed || closing()) return;
    if (s.vars.logicalOr("getoutprog", false) || s.vars.logicalOr("goscreen1", false)) close();
}

}  // namespace hm620
