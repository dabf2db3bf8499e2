/*
 * Adds, changes or deletes one plant type and carries a changed code to the plants and species
 * that use it. setup either leaves loaded_ empty for adding or fills it from the record current in
 * plantgrp, and the later steps rely on that difference. Adding and saving first pass the boxes
 * through takeEntries, then test for duplicates, and write inside a callback run by writeLocked or
 * writeLoaded. A refusal leaves the screen open with the entries still in the boxes.
 */
#include "programs/HM618/HM618S02.h"

#include "ui_HM618S02.h"

#include <vector>

#include "common/storable.h"
#include "programs/HM618/HM018P01.h"
#include "programs/HM618/HM618S03.h"
#include "ui/entry.h"
#include "xbase/workarea.h"

namespace hm618 {

HM618S02::HM618S02(rt::Session& s, bool adding, QWidget* parent)
    : ui::Screen(s, "HM618S02", parent), adding_(adding) {}

HM618S02::~HM618S02() = default;

void HM618S02::buildControls() {
    form_ = std::make_unique<Ui::HM618S02>();
    form_->setupUi(this);
}

void HM618S02::setup() {
    rt::Session& s = session();
    if (adding_) {
        form_->modemsg->setText("Adding a Plant Type");
        form_->Shape1->hide();
        form_->ADD->setEnabled(true);
        form_->CHANGE->setEnabled(false);
        form_->DELETE->setEnabled(false);
        form_->chkLasts1year->setChecked(false);
        form_->groupname->clear();
        form_->group->clear();
    } else {
        xb::WorkArea& g = s.data.area("plantgrp");
        form_->modemsg->setText("Changing a Plant Type");
        // Taken while plantgrp still stands on the record the list screen chose. The snapshot of
        // code and name is what writeLoaded later receives to judge whether the type still stands
        // as loaded.
        loaded_ = rt::LoadedRecord(g, {{"group"}, {"groupname"}});
        ogroupname_ = loaded_.text("groupname");
        ogroup_ = loaded_.text("group");
        form_->groupname->setText(QString::fromStdString(xb::rtrim(ogroupname_)));
        form_->group->setText(QString::fromStdString(xb::rtrim(ogroup_)));
        form_->chkLasts1year->setChecked(g.logical("Lasts1year"));
        form_->ADD->setEnabled(false);
        form_->CHANGE->setEnabled(true);
        form_->DELETE->setEnabled(true);
        form_->NOP->setText(QString::number(HM018P01::plantsOfType(s, ogroup_).size()));
    }
    on(form_->ADD, &QAbstractButton::clicked, "ADD.Click", [this] { add(); });
    on(form_->CHANGE, &QAbstractButton::clicked, "CHANGE.Click", [this] { saveChanges(); });
    on(form_->DELETE, &QAbstractButton::clicked, "DELETE.Click", [this] { deleteType(); });
    on(form_->NOPshow, &QAbstractButton::clicked, "NOPshow.Click", [this] { showPlants(); });
}

void HM618S02::warn(const char* text, const char* title) {
    session().dialogs().message({text, title, rt::Icon::Exclamation, rt::Buttons::Ok, 1, 0});
}

// Fills both strings even when it returns false, so callers must not use them after a failure. The
// name is tested before the code, and the focus goes to the first box that fails.
bool HM618S02::takeEntries(std::string& name, std::string& code) {
    name = ui::entry(form_->groupname, ogroupname_);
    code = ui::entry(form_->group, ogroup_);
    if (name.empty()) {
        warn("Plant Type cannot be blank", "Warning");
        form_->groupname->setFocus();
        return false;
    }
    if (code.empty()) {
        warn("Code for Plant Type cannot be blank", "Warning");
        form_->group->setFocus();
        return false;
    }
    // The name goes to plantgrp, the code also to plants and species: each table must hold it.
    rt::Session& s = session();
    if (!rt::checkStorable(s, s.data.area("plantgrp"), {name})) {
        form_->groupname->setFocus();
        return false;
    }
    for (const char* t : {"plantgrp", "plants", "specdata"})
        if (!rt::checkStorable(s, s.data.area(t), {code})) {
            form_->group->setFocus();
            return false;
        }
    return true;
}

void HM618S02::add() {
    rt::Session& s = session();
    std::string name, code;
    if (!takeEntries(name, code)) return;
    // Stays in force until the method returns, so it also covers the callbacks run by writeLocked.
    xb::ExactOn exact(s.data.settings);
    xb::WorkArea& g = s.data.area("plantgrp");
    // The first callback may refuse and the second writes. Testing under the same lock as the
    // append keeps another user from taking the code or name between the two.
    const bool added = rt::writeLocked(
        s, g, [&] { return duplicate(name, code, "Warning:- Cannot Add"); },
        [&] {
            g.append({{"groupname", xb::Value::str(name)},
                      {"group", xb::Value::str(code)},
                      {"Lasts1year", xb::Value::boolean(form_->chkLasts1year->isChecked())}});
        });
    if (added) close();
}

// Gives the first reason to refuse, or nothing when both entries are free. It moves plantgrp
// through its lookups, so the current record cannot be relied on afterwards.
std::optional<rt::Refusal> HM618S02::duplicate(const std::string& name, const std::string& code, const char* title) {
    rt::Session& s = session();
    // On Add the code is tested first; on Save Changes the name, and either only when it changed.
    const bool adding = loaded_.recno() == 0;
    // An unchanged entry is not looked up, because the search would find the type's own record and
    // refuse it. Changing "Rose" with code "R1" to "Climber" with "R1" therefore searches only for
    // the name. Changing "Rose" to "rose" counts as a new name, since letter case matters.
    const bool nameTaken = (adding || !xb::textEqualsWhole(name, ogroupname_)) && HM018P01::findName(s, name) != 0;
    const bool codeTaken = (adding || !xb::textEqualsWhole(code, ogroup_)) && HM018P01::findCode(s, code) != 0;
    if (adding && codeTaken) return rt::Refusal{"This Code is already used", title};
    if (nameTaken) return rt::Refusal{"This Plant Type already exists", title};
    if (codeTaken) return rt::Refusal{"This Code is already used", title};
    return std::nullopt;
}

void HM618S02::saveChanges() {
    rt::Session& s = session();
    std::string name, code;
    if (!takeEntries(name, code)) return;
    xb::ExactOn exact(s.data.settings);
    // Tested before the question too, so that nobody is asked about a change that is refused.
    if (const auto refusal = duplicate(name, code, "Warning")) {
        warn(refusal->text.c_str(), refusal->title.c_str());
        return;
    }
    const bool recode = !xb::textEqualsWhole(code, ogroup_);
    // Both lists are complete before the first record changes.
    std::vector<uint32_t> plants, species;
    if (recode) {
        plants = HM018P01::plantsOfType(s, ogroup_);
        species = HM018P01::speciesOfType(s, ogroup_);
        // Only plants lead to a question; when species alone carry the old code they are recoded
        // without asking. Answering anything but Yes leaves before a record has been written.
        if (!plants.empty()) {
            const rt::MessageSpec ask{"There are " + std::to_string(plants.size()) +
                                          " plants to be changed\n\nAre you sure you wish to change this record ?",
                                      "Warning", rt::Icon::Question, rt::Buttons::YesNo, 2, 0};
            if (s.dialogs().message(ask) != rt::Answer::Yes) return;
        }
    }
    xb::WorkArea& g = s.data.area("plantgrp");
    // The plants and species are recoded only while the type stands: never to a code that is gone.
    const rt::Written w = rt::writeLoaded(
        s, g, loaded_, [&] { return duplicate(name, code, "Warning"); },
        [&] {
            // duplicate has run again under the lock by now, since another user may have taken the
            // name or code while the question was open.
            if (recode) {
                // The species follow the code even when no plant carries it: they must never be
                // left on a code that no plant type has.
                s.dialogs().waitWindow("PLEASE WAIT", -1);
                HM018P01::setGroup(s, "specdata", species, code);
                s.dialogs().waitWindow("PLEASE WAIT", -1);
                HM018P01::setGroup(s, "plants", plants, code);
            }
            // The type itself is written after its species and plants, and also when only the name
            // or the Lasts1year box changed.
            g.replace({{"groupname", xb::Value::str(name)},
                       {"group", xb::Value::str(code)},
                       {"Lasts1year", xb::Value::boolean(form_->chkLasts1year->isChecked())}});
        });
    // Only a refusal keeps the screen open for correction; any other outcome closes it.
    if (w != rt::Written::Refused) close();
}

void HM618S02::deleteType() {
    rt::Session& s = session();
    xb::ExactOn exact(s.data.settings);
    // Deletion applies to the loaded record, not to what the boxes say, so both must still match
    // the stored values before it goes on.
    if (!xb::textEqualsWhole(ui::entry(form_->groupname, ogroupname_), ogroupname_) ||
        !xb::textEqualsWhole(ui::entry(form_->group, ogroup_), ogroup_)) {
        warn("Do NOT change a profile before attempting to delete a record\n\n"
             "You cannot be sure what you are going to delete\n\n"
             "If you wish to delete this record, Press Escape button and try again",
             "Warning");
        return;
    }
    // Collected before the question, so the number shown is the size of the very list that is
    // cleared later.
    const std::vector<uint32_t> plants = HM018P01::plantsOfType(s, ogroup_);
    if (!plants.empty()) {
        const rt::MessageSpec ask{"There are " + std::to_string(plants.size()) +
                                      " plants using this Plant type\n\n"
                                      "If you delete this record, these plants will lose their Plant Type definition\n\n"
                                      "Consider giving the Plant Type a new name\n\n"
                                      "Are you sure you wish to delete this record ?",
                                  "Warning", rt::Icon::Question, rt::Buttons::YesNo, 2, 0};
        if (s.dialogs().message(ask) != rt::Answer::Yes) return;
    }
    xb::WorkArea& g = s.data.area("plantgrp");
    // The plants lose their type only while it stands: a type deleted meanwhile is left as it is.
    rt::writeLoaded(s, g, loaded_, {}, [&] {
        // Works on plants only, so plantgrp still stands on the type when deleteRecord follows.
        HM018P01::setGroup(s, "plants", plants, "");
        g.deleteRecord();
    });
    close();
}

void HM618S02::showPlants() {
    // Passes the stored code and name, so edits not yet saved do not affect the list. While
    // adding, both are empty, plantsOfType finds nothing, and the child shows "None" with a total
    // of 0.
    openChild(new HM618S03(session(), ogroup_, ogroupname_, this));
}

}  // namespace hm618
