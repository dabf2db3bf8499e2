#include "ui/HM100S68.h"

#include "ui_HM100S68.h"

#include "common/folders.h"
#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "common/userguide.h"
#include "ui/HM000S01.h"
#include "xbase/table.h"
#include "xbase/workarea.h"

namespace ui {

HM100S68::HM100S68(rt::Session& s, QWidget* parent) : Screen(s, "HM100S68", parent) {
    setWindowFlags(windowFlags() & ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

HM100S68::~HM100S68() = default;

void HM100S68::buildControls() {
    form_ = std::make_unique<Ui::HM100S68>();
    form_->setupUi(this);
}

void HM100S68::setup() {
    rt::Session& s = session();
    form_->UGpath->setText(QString::fromStdString(HMPROCS::getGoodPath(s.vars.textOr("ugLocPath", ""))));
    (s.vars.textOr("puUserGuid", "R") == "R" ? form_->optOnline : form_->optLocal)->setChecked(true);
    form_->hypUG->hide();
    form_->cmdChangeLUG->setEnabled(false);
    on(form_->cmdChange, &QAbstractButton::clicked, "cmdChange.Click", [this] { saveSetting(); });
    on(form_->GetUGdir, &QAbstractButton::clicked, "GetUGdir.Click", [this] { getFolder(); });
    on(form_->cmdChangeLUG, &QAbstractButton::clicked, "cmdChangeLUG.Click", [this] { saveLocation(); });
    on(form_->cmdHELP, &QAbstractButton::clicked, "cmdHELP.Click", [this] { help(); });
    on(form_->cmdCancel, &QAbstractButton::clicked, "cmdCancel.Click", [this] { close(); });
    on(form_->lblUGRem, &QLabel::linkActivated, "lblUGRem.Click",
       [this] { K6COMMON::showUGpage(session(), "UG100S6801", "R"); });
    on(form_->lblUGloc, &QLabel::linkActivated, "lblUGloc.Click",
       [this] { K6COMMON::showUGpage(session(), "UG100S6801", "L"); });
}

void HM100S68::notice(const std::string& text) {
    session().dialogs().message({text, "Warning", rt::Icon::Question, rt::Buttons::Ok, 1, 0});
}

void HM100S68::saveSetting() {
    rt::Session& s = session();
    const std::string choice = form_->optOnline->isChecked() ? "R" : "L";
    // Set before the table is opened, so the choice holds for this run whether or not a
    // preferences row is found.
    s.vars.setText("puUserGuid", choice);
    bool saved = false;
    {
        rt::UseTable pref(s, "userpref");
        pref->setOrder("USERCD");
        // The row is found by the user's code; an unset puusercd is sought as 0. If the seek
        // fails, saved stays false and the notice below says so.
        if (pref->seek(xb::Value::number(s.vars.numberOr("puusercd", 0)))) {
            pref->replace("USERGUID", xb::Value::str(choice));
            saved = true;
        }
        pref.close(true);
    }
    notice(saved ? "Your preferences have been saved"
                 : "Your preference holds until you close the suite\n\nThere is no preferences record for your "
                   "user code, so it could not be saved");
    close();
}

void HM100S68::getFolder() {
    const std::string folder = session().dialogs().pickFolder("/", "Select a folder");
    if (!folder.empty()) form_->UGpath->setText(QString::fromStdString(folder));
    // Enabled after a cancelled pick too: the box then still holds its former path, and
    // saveLocation would save that one.
    form_->cmdChangeLUG->setEnabled(true);
}

void HM100S68::saveLocation() {
    rt::Session& s = session();
    const std::string folder = rt::trim(form_->UGpath->text().toStdString());
    if (folder.empty()) {
        notice("Invalid Folder Name");
        return;
    }
    bool saved = false;
    {
        rt::UseTable paths(s, "syspaths");
        paths->setOrder("");
        paths->goTop();
        if (!rt::checkStorable(s, *paths, {folder})) return;
        // A folder cut to the field would name another folder (the guide fails from the next start).
        const xb::Table& t = paths->table();
        const size_t width = t.fields()[static_cast<size_t>(t.requireField("UGLOCPATH"))].len;
        if (rt::charCount(folder) > width) {
            notice("The folder name is too long to be saved\n\nThe User Guide location can hold at most " +
                   std::to_string(width) + " characters; this one has " + std::to_string(rt::charCount(folder)));
            return;
        }
        if (!paths->eof()) {
            paths->replace("UGLOCPATH", xb::Value::str(folder));
            saved = true;
        }
        paths.close(true);
    }
    s.vars.setText("ugLocPath", folder);
    if (!saved)
        notice("The User Guide location holds until you close the suite\n\nThere is no system paths record, so "
               "it could not be saved");
    close();
}

void HM100S68::help() {
    // The help screen reads callcode once while it is being set up, so the code must be in place
    // before the child is opened.
    session().vars.setText("callcode", "HM100S6802");
    openChild(new HM000S01(session(), this));
}

}  // namespace ui
