// User-guide pages (showUGpage with the scripted dialogs as the desktop's launcher), the options
// screen HM100S68 and its saves, and the right-click menu of a screen's user-guide label.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <fstream>

#include "common/errors.h"
#include "common/links.h"
#include "common/userguide.h"
#include "ui/HM100S68.h"
#include "ui/uglink.h"
#include "uitest_support.h"
#include "xbase/workarea.h"

using uitest::N;
using uitest::S;

namespace {

// Every test case builds its own Guide, so variables, table rows, scripted answers and recorded
// errors never carry over from one case to the next. The table list passed to Env replaces its
// default one, so a table that a new test touches must be added here.
struct Guide : uitest::Env {
    uitest::TempDir guide;
    // Filled by the handler installed below. GoOn lets the program carry on after an error, so a
    // test can count the errors once the call has returned.
    std::vector<rt::ErrorInfo> errors;
    std::vector<std::string> viewed;  // pages handed to the document view
    Guide()
        : uitest::Env({"formposn", "mycolors", "captions", "language", "flags", "errfile", "messages", "uglinks",
                       "userpref", "syspaths"}) {
        // The temporary stream closes at the end of this statement, so the page is complete on
        // disk before anything looks for it.
        std::ofstream(guide.path() / "ug611s0101.html") << "<p>The list</p>";
        uitest::appendRow(sysDir.path(), "uglinks",
                          {{"CALLCODE", S("UG611S0101")}, {"UGREMPATH", S("https://guide.example.org/")},
                           {"UGREMURL", S("ug611s0101.html")}, {"UGLOCURL", S("ug611s0101.html")}});
        uitest::appendRow(sysDir.path(), "uglinks",
                          {{"CALLCODE", S("UG611S0201")}, {"UGREMPATH", S("https://guide.example.org/")},
                           {"UGREMURL", S("")}, {"UGLOCURL", S("ug611s0101.html")}});
        // This local address climbs out of the guide folder to a program; the matching case
        // expects error 1881 and no opened address.
        uitest::appendRow(sysDir.path(), "uglinks",
                          {{"CALLCODE", S("UG611S0301")}, {"UGREMPATH", S("https://guide.example.org/")},
                           {"UGREMURL", S("x.html")}, {"UGLOCURL", S("../../bin/sh")}});
        // A row as a new installation seeds it: no on-line address of its own.
        uitest::appendRow(sysDir.path(), "uglinks",
                          {{"CALLCODE", S("UG100S6801")}, {"UGREMURL", S("ug611s0101.html")},
                           {"UGLOCURL", S("ug611s0101.html")}});
        s.vars.setText("ugLocPath", guide.path().string());  // no separator at the end
        s.installHandler("test", [this](rt::Session&, const rt::ErrorInfo& e) {
            errors.push_back(e);
            return rt::ErrorOutcome::GoOn;
        });
    }
};

// A new row of the table is enough to add a case. Each one is checked for the document view, the
// callcode variable, the opened address, the errors, the messages, and uglinks being closed again.
TEST(UserGuide, ShowUGpageCases) {
    struct Case {
        const char* what;
        const char* code;
        const char* letter;
        bool plumoguy;
        std::string address;  // opened; "" none
        bool error1881, missingMessage;
        // Runs after plumoguy is set and just before the page is asked for. Left as {} the
        // function is empty and is skipped.
        std::function<void(Guide&)> prepare = {};
        // When filled, this is checked in place of missingMessage, and only as a prefix, so the
        // rest of the message may vary.
        std::string said = {};   // the beginning of the one message shown
        bool inView = false;     // the local page went to the suite's document view
    };
    // The inner lambda copies view because it runs long after noBrowser has returned.
    auto noBrowser = [](bool view) {
        return [view](Guide& g) {
            // The address is still recorded when it does not open, which is why both of these
            // cases expect LOCAL as well as their fallback.
            g.dialogs->setAddressesOpen(false);
            // The comma expression stores the address and then returns true. With that answer the
            // case expects no error; with no view set it expects 1881.
            if (view) g.s.showDocument = [&g](const std::string& url) { return g.viewed.push_back(url), true; };
        };
    };
    const std::vector<Case> cases = {
        {"on-line", "UG611S0101", "R", false, "https://guide.example.org/ug611s0101.html", false, false},
        {"local, folder without a separator", "UG611S0101", "L", false, "LOCAL", false, false},
        {"another letter is local", "UG611S0101", "X", false, "LOCAL", false, false},
        {"maker's mode without ugremurl opens nothing", "UG611S0201", "L", true, "", false, false},
        {"others open ugrempath alone", "UG611S0201", "R", false, "https://guide.example.org/", false, false},
        {"missing row", "UG611S0999", "R", false, "", false, true},
        {"a prefix of a stored code is no row", "UG611S01", "R", false, "", false, true},
        {"a local page naming a program is refused", "UG611S0301", "L", false, "", true, false},
        {"no on-line address anywhere: said so", "UG100S6801", "R", false, "", false, false, {},
         "The on-line user guide has no address set"},
        {"a row without an address takes the host's setting", "UG100S6801", "R", false,
         "https://host.example.org/guide/ug611s0101.html", false, false,
         [](Guide& g) { g.s.userGuideAddress = "https://host.example.org/guide/"; }},
        {"no browser: the local page in the document view", "UG611S0101", "L", false, "LOCAL", false, false,
         noBrowser(true), "", true},
        {"no browser and no document view: the hyperlink error", "UG611S0101", "L", false, "LOCAL", true, false,
         noBrowser(false)},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Guide g;
        g.s.vars.setLogical("plumoguy", k.plumoguy);
        if (k.prepare) k.prepare(g);
        K6COMMON::showUGpage(g.s, k.code, k.letter);
        const std::string local = "file://" + (g.guide.path() / "ug611s0101.html").string();
        EXPECT_EQ(g.viewed, k.inView ? std::vector<std::string>{local} : std::vector<std::string>{});
        // The code is expected in callcode even when no row was found for it.
        EXPECT_EQ(g.s.vars.textOr("callcode", ""), k.code);
        const auto opened = g.dialogs->addresses();
        if (k.address.empty()) {
            // The streamed part is evaluated only when the check fails, so front() is never called
            // on an empty list.
            EXPECT_TRUE(opened.empty()) << opened.front();
        } else {
            // ASSERT leaves the whole test, later cases included, because opened[0] below needs
            // exactly one entry.
            ASSERT_EQ(opened.size(), 1u);
            const std::string want = k.address == "LOCAL" ? "file://" + (g.guide.path() / "ug611s0101.html").string()
                                                          : k.address;
            EXPECT_EQ(opened[0], want);
        }
        EXPECT_EQ(g.errors.size(), k.error1881 ? 1u : 0u);
        if (k.error1881) {
            EXPECT_EQ(g.errors[0].number, 1881);
        }
        const auto texts = g.dialogs->texts();
        if (!k.said.empty()) {
            ASSERT_EQ(texts.size(), 1u);
            // rfind with position 0 can match only at the start, so a result of 0 means the text
            // begins with k.said.
            EXPECT_EQ(texts[0].rfind(k.said, 0), 0u) << texts[0];
        } else if (k.missingMessage) {
            ASSERT_EQ(texts.size(), 1u);
            EXPECT_EQ(texts[0].rfind(std::string("Cannot show Web Page\n\nERROR reference: URL record not found in "
                                                 "UGLINKS for ") + k.code, 0), 0u) << texts[0];
        } else {
            EXPECT_TRUE(texts.empty());
        }
        // Holds for every path through the lookup: row found, row missing or page refused.
        EXPECT_FALSE(g.s.data.used("uglinks"));
    }
}

// Opens the options screen modeless from a small screen's user-guide menu (bar 5) and runs ACT on it.
struct Host : ui::Screen {
    // Has no value until buildControls has run, so the tests use it only after runModeless has
    // succeeded. The screen is its Qt parent and deletes it.
    QLabel* label;
    explicit Host(rt::Session& s) : ui::Screen(s, "HM611S01") {}
    void buildControls() override {
        label = new QLabel("User Guide (for this screen)", this);
        label->setObjectName("UGlink");
    }
};

// Each case starts from R and "./", opens the screen through the menu, acts on it, and then
// compares the messages, the two session variables and what the two tables hold on disk.
TEST(UserGuide, OptionsScreenSaves) {
    struct Case {
        const char* what;
        bool userRow, pathsRow;
        std::function<void(ui::HM100S68*, Guide&)> act;
        std::vector<std::string> messages;
        std::string guid, pref;            // puUserGuid after, userpref's UserGuid ("-" no row)
        std::string locPath, stored;       // ugLocPath after, syspaths' UGlocpath ("-" no row)
    };
    // click() does nothing on a disabled button, so a case that saves a folder must first go
    // through GetUGdir, which enables cmdChangeLUG.
    auto click = [](QWidget* w, const char* name) { w->findChild<QAbstractButton*>(name)->click(); };
    // The lengths sit on the limit: 5 for "/srv/", 189 letters and 6 for "/guide" make 200, and
    // the added "s" makes 201.
    const std::string fits = "/srv/" + std::string(189, 'g') + "/guide", tooLong = fits + "s";
    const std::vector<Case> cases = {
        {"save the local choice", true, true,
         [&](ui::HM100S68* sc, Guide&) {
             sc->findChild<QRadioButton*>("optLocal")->setChecked(true);
             click(sc, "cmdChange");
         },
         {"Your preferences have been saved"}, "L", "L", "./", "./"},
        {"no userpref row: said, not claimed", false, true,
         [&](ui::HM100S68* sc, Guide&) {
             // The session variable still turns to L here; only the table has nowhere to keep it,
             // hence "-" for the stored preference.
             sc->findChild<QRadioButton*>("optLocal")->setChecked(true);
             click(sc, "cmdChange");
         },
         {"Your preference holds until you close the suite\n\nThere is no preferences record for your user code, "
          "so it could not be saved"},
         "L", "-", "./", "./"},
        {"a folder picked and saved", true, true,
         [&](ui::HM100S68* sc, Guide& g) {
             g.dialogs->folder("/opt/guide");
             EXPECT_FALSE(sc->findChild<QAbstractButton*>("cmdChangeLUG")->isEnabled());
             click(sc, "GetUGdir");
             click(sc, "cmdChangeLUG");
         },
         {}, "R", "R", "/opt/guide", "/opt/guide"},
        {"picker cancelled: the folder shown is saved expanded", true, true,
         [&](ui::HM100S68* sc, Guide& g) {
             // An empty folder stands for a cancelled picker. The button is enabled all the same,
             // and saving stores the expanded path on show instead of "./".
             g.dialogs->folder("");
             click(sc, "GetUGdir");
             EXPECT_TRUE(sc->findChild<QAbstractButton*>("cmdChangeLUG")->isEnabled());
             click(sc, "cmdChangeLUG");
         },
         {}, "R", "R", "CWD", "CWD"},
        {"a folder the code page lacks: refused, nothing saved", true, true,
         [&](ui::HM100S68* sc, Guide& g) {
             // The two bytes are the UTF-8 form of U+0141, which code page 1252 does not have. A
             // hex escape takes in every hex digit after it, so a name going on with a to f would
             // need a split literal.
             g.dialogs->folder("/opt/\xC5\x81opata");
             click(sc, "GetUGdir");
             click(sc, "cmdChangeLUG");
             // A refusal must leave the screen open, with both the variable and the table still at
             // "./".
             EXPECT_FALSE(sc->closing());
         },
         {"The character \xC5\x81 cannot be stored in this database (code page 1252)"}, "R", "R", "./", "./"},
        {"a folder longer than the field: refused, nothing saved", true, true,
         [&](ui::HM100S68* sc, Guide& g) {
             g.dialogs->folder(tooLong);
             click(sc, "GetUGdir");
             click(sc, "cmdChangeLUG");
             EXPECT_FALSE(sc->closing());
         },
         {"The folder name is too long to be saved\n\nThe User Guide location can hold at most 200 characters; "
          "this one has 201"},
         "R", "R", "./", "./"},
        {"a folder as long as the field is saved whole", true, true,
         [&](ui::HM100S68* sc, Guide& g) {
             // The scripted answer has to be set before GetUGdir is clicked, since the picker asks
             // for it during the click.
             g.dialogs->folder(fits);
             click(sc, "GetUGdir");
             click(sc, "cmdChangeLUG");
         },
         {}, "R", "R", fits, fits},
        {"cancel changes nothing", true, true, [&](ui::HM100S68* sc, Guide&) { click(sc, "cmdCancel"); }, {}, "R", "R",
         "./", "./"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Guide g;
        // USERCD 7 matches the puusercd that Env sets; that is how this row belongs to the current
        // user.
        if (k.userRow) uitest::appendRow(g.sysDir.path(), "userpref", {{"USERCD", N(7)}, {"USERGUID", S("R")}});
        if (k.pathsRow) uitest::appendRow(g.sysDir.path(), "syspaths", {{"UGLOCPATH", S("./")}});
        // Replaces the temporary folder set by Guide, so that the expansion of "./" can be seen.
        g.s.vars.setText("ugLocPath", "./");
        g.s.vars.setText("puUserGuid", "R");
        auto* host = new Host(g.s);
        ASSERT_TRUE(host->runModeless());
        ui::userGuideLink(host, host->label, "UG611S0101");
        // Bars are counted with their separators: on-line is 1, local 3 and options 5. The answer
        // is queued first because the menu opens inside the right click.
        g.dialogs->menuBar(5);
        uitest::rightClick(host->label);
        EXPECT_EQ(host->offdoing(), "UGOPTS");
        auto* opts = host->findChild<ui::HM100S68*>();
        ASSERT_NE(opts, nullptr);
        // current_path() has no separator at its end, while the screen shows the folder with one.
        const std::string cwd = std::filesystem::current_path().string() + "/";
        EXPECT_EQ(opts->findChild<QLineEdit*>("UGpath")->text().toStdString(), cwd);  // "./" expanded
        k.act(opts, g);
        EXPECT_EQ(g.dialogs->texts(), k.messages);
        EXPECT_EQ(g.s.vars.textOr("puUserGuid", ""), k.guid);
        EXPECT_EQ(g.s.vars.textOr("ugLocPath", ""), k.locPath == "CWD" ? cwd : k.locPath);
        {
            // The tables are opened anew from the folder, so the checks see what was really
            // written; the block closes them before the screen goes.
            auto t = xb::DbfTable::open(g.sysDir.path(), "userpref");
            // Character fields come back padded to their width, so the blanks are trimmed before
            // comparing.
            EXPECT_EQ(t->recordCount() ? xb::rtrim(t->get(1, t->requireField("USERGUID")).asText()) : "-", k.pref);
            auto p = xb::DbfTable::open(g.sysDir.path(), "syspaths");
            const std::string stored = xb::rtrim(p->get(1, p->requireField("UGLOCPATH")).asText());
            EXPECT_EQ(stored, k.stored == "CWD" ? cwd : k.stored);
        }
        host->close();
        // No event loop runs here to carry out deferred deletes, so they are sent by hand while g,
        // whose session the screens use, still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(UserGuide, LabelClickAndMenuBars) {
    Guide g;
    auto* host = new Host(g.s);
    ASSERT_TRUE(host->runModeless());
    ui::userGuideLink(host, host->label, "UG611S0101");
    // With R as the preference, the plain left click below must open the on-line page, the first
    // address in the expected list.
    g.s.vars.setText("puUserGuid", "R");
    const QPointF at(2, 2);
    // Only a press is sent, with no release, so the label has to act on the press itself.
    QMouseEvent press(QEvent::MouseButtonPress, at, host->label->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(host->label, &press);
    // The answers are used up in this order, one for each right click: local, nothing chosen,
    // on-line.
    g.dialogs->menuBar(3).menuBar(0).menuBar(1);
    for (int i = 0; i < 3; ++i) uitest::rightClick(host->label);
    const std::string local = "file://" + (g.guide.path() / "ug611s0101.html").string();
    // One left click and three menus give three addresses, because the answer 0 opens none.
    EXPECT_EQ(g.dialogs->addresses(), (std::vector<std::string>{"https://guide.example.org/ug611s0101.html", local,
                                                                "https://guide.example.org/ug611s0101.html"}));
    std::vector<std::string> prompts;
    // Each popup overwrites prompts, so the last of the three menus is the one compared.
    for (const auto& r : g.dialogs->records())
        if (r.kind == ui::ScriptedDialogs::Kind::PopupMenu) prompts = r.prompts;
    EXPECT_EQ(prompts, (std::vector<std::string>{"\\<User Guide-Online", "\\-", "\\<User Guide-Local", "\\-",
                                                 "\\<User Guide Options"}));
    // The mark "\<" before the hot key letter becomes Qt's "&".
    EXPECT_EQ(rt::menuPromptText("\\<User Guide-Online"), "&User Guide-Online");
    // An ampersand in the plain text is doubled, since Qt would otherwise take it as a hot key
    // mark.
    EXPECT_EQ(rt::menuPromptText("Salt & pepper"), "Salt && pepper");
    EXPECT_TRUE(host->offdoing().isEmpty());
    host->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

namespace {

// Follows the options screen from opening to release: activating the opener must hide or delete
// it, drop its row from the registry and clear the opener's offdoing.
TEST(UserGuide, OptionsScreenIsReleasedWhenItsOpenerIsActiveAgain) {
    Guide g;
    g.s.vars.setLogical("windowshade", true);
    auto* host = new Host(g.s);
    ASSERT_TRUE(host->runModeless());
    QApplication::processEvents();
    ui::userGuideLink(host, host->label, "UG611S0101");
    g.dialogs->menuBar(5);
    uitest::rightClick(host->label);
    QApplication::processEvents();
    // A QPointer becomes null when its object is deleted, so it can still be asked after the
    // release below.
    QPointer<ui::HM100S68> opts = host->findChild<ui::HM100S68*>();
    ASSERT_FALSE(opts.isNull());
    EXPECT_TRUE(opts->isVisible());
    EXPECT_EQ(g.registry(), (std::vector<std::string>{"MAINFORM", "HM611S01", "HM100S68"}));
    // The activation is sent directly, so the result does not hang on the window system moving the
    // focus.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(host, &activate);
    // Queued work runs first, as it may itself ask for a delete; the deferred deletes are carried
    // out after it.
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either outcome passes, deleted or merely hidden; the null test comes first so that a deleted
    // screen is never called.
    EXPECT_TRUE(opts.isNull() || !opts->isVisible());
    EXPECT_EQ(g.registry(), (std::vector<std::string>{"MAINFORM", "HM611S01"}));
    EXPECT_TRUE(host->offdoing().isEmpty());
    host->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
