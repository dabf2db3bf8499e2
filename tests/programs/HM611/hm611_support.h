// The fixture of the HM611 tests: the session of the ui tests (system tables, host variables,
// scripted dialogs) with the program's five data tables made from the catalog (and the task tables
// taskdoneK6 works on), rows added by field name, the independent reader of what reached disk, and
// drivers that open the program's screens and act on them once shown.
#pragma once
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "programs/HM611/HM011P01.h"
#include "programs/HM611/HM611S01.h"
#include "programs/HM611/HM611S02.h"
#include "programs/HM611/HM611S03.h"
#include "program_support.h"
#include "ui/uitest_support.h"
#include "xbase/workarea.h"

namespace hm611test {

using uitest::L;
using uitest::N;
using uitest::S;
namespace fs = std::filesystem;

using namespace progtest;

// The program's table of messages: every message box and wait window its screens show, checked as it
// is shown in every test of the program (progtest::checkShownAgainst).
inline const std::vector<progtest::Shown>& hm611Messages() {
    using progtest::waitWindow;
    using rt::Buttons;
    using rt::Icon;
    static const std::vector<progtest::Shown> table = {
        waitWindow("ERROR:- Original record not found", 1000),
        {"Select a Classification", "Help message", Icon::Information},
        {"To Do Description cannot be blank", "Warning", Icon::Exclamation},
        {"Done Description cannot be blank", "Warning", Icon::Exclamation},
        {"This Culture Description already exists", "Warning:- Cannot add", Icon::Exclamation},
        {"No more codes available\n\nA Max of 52 allowed. All used up", "WARNING", Icon::Exclamation},
        {"This Profile already exists", "Warning:- Cannot change", Icon::Exclamation},
        waitWindow("Original record NOT FOUND in cultures", 2000),
        {"CANNOT DELETE\n\nThis Classification is in use", "Warning", Icon::Question},
        {"Do not tamper with a name before attempting to delete\nUse Escape button and try again",
         "Warning:- Cannot delete", Icon::Exclamation},
        {"Do you wish to delete this Profile\n\nAll usage by PLANTS will also be deleted", "Warning", Icon::Question,
         Buttons::YesNo, 2},
        {"Record was NOT deleted", "Warning", Icon::Information},
        waitWindow("Please wait", -1),
        {"Do you wish to MERGE the following classifications\n\nMerge Classification: * (when Done)\n\n"
         "Merge INTO THIS     : * (when Done)\n\nDo you wish to continue?",
         "Warning", Icon::Question, Buttons::YesNo, 2},
        {"Classifications have been merged\nOriginal Classification has NOT been deleted\n\n"
         "The Original Classification can now be edited and deleted",
         "Result", Icon::Information},
    };
    return table;
}

struct Env : uitest::Env {
    uitest::Driver driver;

    Env() : uitest::Env({"formposn", "mycolors", "captions", "language", "flags", "proglog", "tutorial", "errfile",
                         "messages", "uglinks", "userpref", "syspaths"}) {
        progtest::checkShownAgainst(*dialogs, hm611Messages());
        for (const char* t : {"careplan", "cultures", "tasks", "taskheds", "spevents", "taskdats", "tasktodo"})
            plantdata::createTable(dataDir.path(), plantdata::tableDef(t));
        uitest::appendRow(sysDir.path(), "proglog", {{"PROGNAME", S("HM611")}, {"OKVERSION", N(6)}});
        s.vars.setLogical("windowshade", true);
    }
    fs::path data() const { return dataDir.path(); }

    uint32_t culture(const std::string& cd, const std::string& todo, const std::string& done = {}, bool ph = false,
                     bool in = false, bool out = false) {
        return uitest::appendRow(data(), "cultures",
                                 {{"culturecd", S(cd)}, {"culturede", S(todo)},
                                  {"culturedea", S(done.empty() ? todo + " done" : done)}, {"PHtrigger", L(ph)},
                                  {"hm629in", L(in)}, {"hm629out", L(out)}});
    }
    uint32_t row(const std::string& table, const xb::ValueMap& values) {
        return uitest::appendRow(data(), table, values);
    }
    void deleteRecord(const std::string& table, uint32_t recno) {
        auto t = xb::DbfTable::open(data(), table);
        t->setDeleted(recno, true);
    }
    std::vector<std::string> cultures() {
        return readBack(data(), "cultures", {"culturecd", "culturede", "culturedea", "phtrigger"});
    }
    std::vector<std::string> codes(const std::string& table) { return readBack(data(), table, {"culturecd"}); }
    std::vector<std::string> texts() const { return dialogs->texts(); }

    // The program's tables and variables as the list screen's load step leaves them (for the
    // screens opened without the list).
    void openProgramTables() {
        for (const char* t : {"careplan", "cultures", "tasks", "taskheds", "spevents"}) s.data.use(data(), t);
        s.data.settings.deletedHidden = true;
        HM011P01::setpubvars(s);
    }

    // Opens SCREEN modally and runs ACT once it is shown; closes it afterwards unless ACT did.
    template <class Screen>
    void runModal(Screen* screen, const std::function<void(Screen*)>& act) {
        auto ran = std::make_shared<bool>(false);
        driver.onShown(screen->name(), [act, ran](ui::Screen* sc, int) {
            if (*ran) return;
            *ran = true;
            act(static_cast<Screen*>(sc));
            if (!sc->closing()) sc->close();
        });
        screen->runModal();
    }
    // The work screen on classification CODE (positioned as the list screen does), or to add.
    void work(const std::string& code, const std::function<void(hm611::HM611S02*)>& act) {
        openProgramTables();
        s.vars.setLogical("adding", code.empty());
        if (!code.empty()) {
            s.vars.setText("culturecd", code);
            EXPECT_NE(HM011P01::findCode(s, code), 0u) << code;
        }
        runModal<hm611::HM611S02>(new hm611::HM611S02(s), act);
        s.data.closeAll();
    }
    // The list screen as the program's entry opens it (modeless); ACT runs once it is shown, and
    // the event loop runs until the screen has closed.
    void program(const std::function<void(hm611::HM611S01*)>& act) {
        QPointer<ui::Screen> list;
        bool shown = false;
        driver.onShown("HM611S01", [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            list = sc;
            shown = true;
            act(static_cast<hm611::HM611S01*>(sc));
            if (list && !list->closing()) list->close();
        });
        ui::runProgram<hm611::HM611S01>(s);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 30000 && !(shown && (list.isNull() || list->closing())))
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown) << "HM611S01 was not shown";
    }
};

inline QString boxText(QWidget* screen, const char* box) { return ctl<QLineEdit>(screen, box)->text(); }

}  // namespace hm611test
