// Window layout per user and the shutdown handler.
#include "common/layout.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStyle>

#include "common/tables.h"
#include "common/text.h"
#include "xbase/table.h"

namespace K6COMMON {

using rt::Session;

namespace {

// Every screen whose name begins with HM100S30 shares one layout row; for example HM100S30A is
// stored as HM100S30. Other names pass through uncut.
std::string rowName(const std::string& name) {
    return rt::beginsWith(rt::cutChars(name, 8), "HM100S30") ? std::string("HM100S30") : name;
}

// The search key for the order UCDXFNM: the user number in 10 places, then the name in 8. Both
// widths have to agree with that order, or no saved layout is found.
std::string layoutKey(const Session& s, const std::string& formname) {
    return rt::strN(s.vars.numberOr("puusercd", 0), 10) + rt::fixWidth(formname, 8);
}

int titleBarHeight() { return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight); }

void firstUseNotice(Session& s, const std::string& name) {
    // The counter goes up before the message is shown, and the old value picks the wording: 0
    // leaves out the reminder heading, later calls include it. resizform reads the same counter to
    // stop the notices.
    double count = s.vars.numberOr("punagcount", 0);
    s.vars.setNumber("punagcount", count + 1);
    std::string text;
    if (count != 0) text += "REMEMBER:\n\n";
    text += "Windows in Rull Tavra are resizable and can be repositioned\n\n"
            "To reposition: Click the title bar and drag\n\n"
            "To rezize: Click in the bottom right corner and drag\n\n";
    if (xb::upperAscii(name) == "XR498S01") {
        text += "Dont show this message again?\n"
                "UN-CHECK the checkbox on this screen which says: -Show Screen Resize messages";
    } else {
        text += "More information:\n"
                "This dialog box appears when you start a NEW program and is not\n"
                "shown again for that program\n"
                "The new window size and position will be saved\n"
                "YOUR preferences will be restored next time you open a window\n\n"
                "Dont show this message again?\n"
                "You can set this message OFF in User Preferences";
    }
    rt::MessageSpec m;
    m.text = text;
    m.title = "Information";
    m.icon = rt::Icon::Information;
    s.dialogs().message(m);
}

void applySchemeColour(Session& s, QWidget* form) {
    rt::UseTable c(s, "mycolors");
    c->setOrder("SCHEMENO");
    // Only scheme 1 is used; without that row the form keeps its palette.
    if (!c->seek(xb::Value::number(1))) return;
    QColor colour(static_cast<int>(c->num("R1")), static_cast<int>(c->num("G1")), static_cast<int>(c->num("B1")));
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, colour);
    form->setPalette(pal);
    // A plain child widget does not paint its own Window colour unless this is set.
    form->setAutoFillBackground(true);
}

}  // namespace

// For example, a 300 by 200 window at left 1900 on a single screen 1920 by 1080 shows only 20
// pixels of its width, less than 40, so it moves to left 1620 and keeps its top if that fits.
void keepReachable(QWidget* form) {
    const QRect frame(form->pos(), form->size());
    const auto screens = QGuiApplication::screens();
    // Without a screen there is nothing to measure against, and first() below needs a list that is
    // not empty.
    if (screens.isEmpty()) return;
    // Reachable: a piece of the window (40 by 20) lies on some screen, so it can be grabbed there.
    for (QScreen* sc : screens) {
        QRect part = sc->availableGeometry().intersected(frame);
        // The minimum with the frame's own size lets a window smaller than 40 by 20 count as
        // reachable when it is wholly visible.
        if (part.width() >= std::min(40, frame.width()) && part.height() >= std::min(20, frame.height()))
            return;
    }
    QScreen* nearest = screens.first();
    int best = -1;
    for (QScreen* sc : screens) {
        // Nearness is the horizontal plus vertical distance between the centres; on a tie the
        // earlier screen stays chosen.
        QPoint d = sc->availableGeometry().center() - frame.center();
        int dist = d.manhattanLength();
        if (best < 0 || dist < best) {
            best = dist;
            nearest = sc;
        }
    }
    const QRect a = nearest->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. The max keeps the upper limit from
    // falling below the lower one, which std::clamp requires; a window wider than the screen is
    // therefore put at its left edge.
    int left = std::clamp(frame.left(), a.left(), std::max(a.left(), a.right() + 1 - frame.width()));
    int top = std::clamp(frame.top(), a.top(), std::max(a.top(), a.bottom() + 1 - frame.height()));
    form->move(left, top);
}

namespace {
// Whether layouts can be stored in the open formposn T. A read-only formposn (a shared read-only
// install) leaves every layout unsaved, so that a window still closes; that is logged once a run.
bool layoutsCanBeStored(rt::UseTable& t) {
    if (!t->table().readOnly()) return true;
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "plantsuite: window layouts are not saved: the table formposn is read-only\n");
    }
    return false;
}
}  // namespace

void resizform(Session& s, QWidget* form, const std::string& nameIn, const std::string& mode) {
    const std::string name = rowName(nameIn);
    rt::UseTable t(s, "formposn");
    t->setOrder("UCDXFNM");
    // The search also positions the table: the restore branch reads the fields of this row and the
    // store branch replaces them, so nothing may move the record in between.
    const bool found = t->seek(xb::Value::str(layoutKey(s, name)));

    if (mode == "I") {
        // With useResize off neither the position nor the flags usepredict and pShowBalloons are
        // touched.
        if (!s.vars.logicalOr("useResize", false)) return;
        if (found) {
            int top = static_cast<int>(t->num("T")), left = static_cast<int>(t->num("L"));
            int w = static_cast<int>(t->num("W")), h = static_cast<int>(t->num("H"));
            // A saved size is cut to the main form, less one title bar in height, since a widget's
            // height does not include its title bar. The later minimum of 1 covers a result of
            // zero or below.
            if (QWidget* main = s.mainForm()) {
                w = std::min(w, main->width());
                h = std::min(h, main->height() - titleBarHeight());
            }
            s.vars.setLogical("usepredict", t->logical("USEPREDICT"));
            s.vars.setLogical("pShowBalloons", t->logical("BALLOONS"));
            // The row's values are already in local variables and session flags, so the table can
            // be closed before the form is moved.
            t.close();
            if (form) {
                form->move(left, top);
                form->resize(std::max(w, 1), std::max(h, 1));
                // This has to follow both move and resize, because it judges the form by its
                // current position and size.
                keepReachable(form);
                if (s.vars.logicalOr("pudocolors", false)) applySchemeColour(s, form);
            }
        } else {
            // A user without a saved row for this screen starts with both flags on.
            s.vars.setLogical("pShowBalloons", true);
            s.vars.setLogical("usepredict", true);
            t.close();
            // The notice is for names ending in S01 and appears while the counter is 0, 1 or 2, so
            // at most three times unless the counter is set back.
            if (s.vars.logicalOr("punagger", false) && s.vars.numberOr("punagcount", 0) < 3 &&
                rt::endsWithNoCase(name, "S01"))
                firstUseNotice(s, name);
        }
        return;
    }

    // Store.
    if (!layoutsCanBeStored(t)) return;
    // A negative position is stored as 0, and without a form all four numbers are 0.
    int top = form ? std::max(0, form->pos().y()) : 0;
    int left = form ? std::max(0, form->pos().x()) : 0;
    int w = form ? form->width() : 0, h = form ? form->height() : 0;
    const bool balloons = s.vars.logicalOr("pShowBalloons", false);
    const bool predict = s.vars.logicalOr("usepredict", false);
    std::vector<std::pair<std::string, xb::Value>> values = {
        {"T", xb::Value::number(top)},           {"L", xb::Value::number(left)},
        {"W", xb::Value::number(w)},             {"H", xb::Value::number(h)},
        {"BALLOONS", xb::Value::boolean(balloons)}, {"USEPREDICT", xb::Value::boolean(predict)}};
    if (found) {
        t->replace(values);
    } else {
        // A new row also needs the user and the name, the two parts layoutKey searches by; the
        // replacement above leaves them alone.
        xb::ValueMap row{{"USERCD", xb::Value::number(s.vars.numberOr("puusercd", 0))},
                         {"FORMNAME", xb::Value::str(rt::cutChars(name, 8))}};  // as its key holds it
        for (auto& [k, v] : values) row[k] = v;
        t->append(row);
    }
}

namespace {

void storeMenuSize(Session& s) {
    QWidget* main = s.mainForm();
    rt::UseTable t(s, "formposn");
    t->setOrder("UCDXFNM");
    if (!layoutsCanBeStored(t)) return;
    // MENUSIZE is exactly 8 characters, so it fills the name part of the key like a screen name.
    // The row holds only position and size; the two flags are not written here.
    const bool found = t->seek(xb::Value::str(layoutKey(s, "MENUSIZE")));
    int top = main ? main->pos().y() : 0, left = main ? main->pos().x() : 0;
    int w = main ? main->width() : 0, h = main ? main->height() : 0;
    std::vector<std::pair<std::string, xb::Value>> values = {{"T", xb::Value::number(top)},
                                                             {"L", xb::Value::number(left)},
                                                             {"W", xb::Value::number(w)},
                                                             {"H", xb::Value::number(h)}};
    if (found) {
        t->replace(values);
    } else {
        xb::ValueMap row{{"USERCD", xb::Value::number(s.vars.numberOr("puusercd", 0))},
                         {"FORMNAME", xb::Value::str("MENUSIZE")}};
        for (auto& [k, v] : values) row[k] = v;
        t->append(row);
    }
}

void deleteResourceFile(Session& s) {
    if (!s.vars.exists("progspath")) return;
    const std::filesystem::path folder = s.vars.textOr("progspath", "");
    if (folder.empty()) return;
    auto table = xb::DbfTable::findFile(folder, kResourceFile, "dbf");
    auto memo = xb::DbfTable::findFile(folder, kResourceFile, "fpt");
    // Table and memo belong together: if either is not found, neither is removed.
    if (table.empty() || memo.empty()) return;
    // The release comes before the removal, because some platforms refuse to delete a file that is
    // still open.
    if (s.releaseResourceFile) s.releaseResourceFile();
    // With an error code the removal does not throw on a file system error, so the shutdown goes
    // on to quit.
    std::error_code ec;
    std::filesystem::remove(table, ec);
    std::filesystem::remove(memo, ec);
}

// The common body of both MYshutdown variants. With pucanusefiles off all file work is skipped,
// but the application still quits. The main window is measured before quitting, while it still
// exists.
void shutdown(Session& s, bool withResourceFile) {
    if (!s.vars.logicalOr("pudoshutcode", false)) return;  // the close request is ignored
    if (s.vars.logicalOr("pucanusefiles", false)) {
        storeMenuSize(s);
        if (withResourceFile) deleteResourceFile(s);
    }
    s.quitApplication();
}

}  // namespace

void MYshutdown(Session& s) { shutdown(s, true); }

}  // namespace K6COMMON

namespace HMPROCS {
// The qualified call reaches shutdown although it stands in an unnamed namespace, but only within
// this source file.
void MYshutdown(rt::Session& s) { K6COMMON::shutdown(s, false); }
}  // namespace HMPROCS
