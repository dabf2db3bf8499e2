// The program shell over the test program HM990: the entry, the list screen's load, init and unload
// steps, tutorial priming, and the close-button gestures down a chain of nested modal screens.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include "common/program.h"
#include "hm990.h"
#include "ui/picture.h"
#include "uitest_support.h"

// Runs the whole program modally against small tables and acts on it from callbacks that the
// driver fires as each screen is shown. The call returns once the list screen has closed, so a
// test registers its callbacks first, copies what exists only while screens are up into locals,
// and checks variables, tables and dialogs afterwards. A callback that left its screen open would
// keep the call from returning. The fixture supplies a two-row table, and the register row decides
// whether the version warning appears. The last two tests skip the program and drive screens
// directly, without a modal loop.
extern "C" int plantsuite_program(rt::Session& s);

namespace {

using namespace uitest;

// Googletest builds a new fixture for each test, so variables, tables and recorded dialogs do not
// carry over. The driver is declared after the environment and is therefore destroyed before it.
struct ShellTest : ::testing::Test {
    Env env;
    Driver driver;
    void SetUp() override {
        rt::createSystemTable(env.dataDir.path(), "formlist");  // any table will do as a data table
        // Two rows go into this table below, and they are what the list screen's row count of 2 is
        // checked against.
        xb::DbfTable::create(env.dataDir.path() / "items.dbf", {{"name", 'C', 20}});
        appendRow(env.dataDir.path(), "items", {{"NAME", S("Spade")}});
        appendRow(env.dataDir.path(), "items", {{"NAME", S("Rake")}});
    }
    // Writes the register row that the program looks up at its start. With 6 the program starts
    // silently; with 5, or with no row, it warns. This number is separate from the 4 that appears
    // in the caption and in progname.
    void registerProgram(double okversion) {
        appendRow(env.sysDir.path(), "proglog", {{"PROGNAME", S("HM990")}, {"OKVERSION", N(okversion)}});
    }
};

TEST_F(ShellTest, MissingRegisterRowWarnsWithPlainCaptionAndTheProgramStillRuns) {
    // Seeds values that differ from the markers expected at the end, so 9999999 and the eighteen x
    // can only have come from the run itself.
    env.s.vars.setNumber("initno", 12);
    env.s.vars.setText("initchar", "y");
    env.s.vars.setLogical("tutison", false);
    std::string progname, caption;
    std::vector<std::string> openDuring;
    int rows = 0;
    // The locals are captured by reference, which holds because the modal call below returns
    // before they go out of scope.
    driver.onShown("HM990S01", [&](ui::Screen* sc, int) {
        progname = env.s.vars.text("progname");
        caption = sc->windowTitle().toStdString();
        openDuring = env.s.data.aliases();
        // The cast relies on the callback being registered under the list screen's own name.
        rows = static_cast<hm990::HM990S01*>(sc)->list->count();
        EXPECT_EQ(env.s.vars.text("hm990var"), "made by the load step");
        EXPECT_TRUE(sc->formlogged());
        // Clicking Close ends the modal loop; the checks after the call depend on it.
        sc->findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_EQ(plantsuite_program(env.s), 0);  // modal: returns when the list screen has closed

    const auto msgs = env.dialogs->messages();
    // An assertion rather than an expectation, because the lines below index the first message.
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].text, ui::outOfDateText("Test Items"));
    EXPECT_EQ(msgs[0].title, "Warning");
    EXPECT_EQ(msgs[0].icon, rt::Icon::Question);
    EXPECT_EQ(caption, "Test Items");
    EXPECT_EQ(progname, "HM990/4");
    EXPECT_EQ(rows, 2);
    // Only the data table is open while the list is up; the register table must not be among the
    // aliases by then.
    EXPECT_EQ(openDuring, std::vector<std::string>{"ITEMS"});
    // After the program: the markers stay with the program's values, its variables are gone, no
    // table is open, the flags are down.
    EXPECT_EQ(env.s.vars.number("initno"), 9999999);
    // Eighteen x replace the seeded "y"; the unknown-language test below expects the same string
    // in olangname.
    EXPECT_EQ(env.s.vars.text("initchar"), std::string(18, 'x'));
    EXPECT_FALSE(env.s.vars.exists("hm990var"));
    EXPECT_FALSE(env.s.vars.exists("adding"));
    EXPECT_FALSE(env.s.vars.logical("tutison"));
    EXPECT_FALSE(env.s.vars.logical("getoutprog"));
    EXPECT_FALSE(env.s.vars.logical("puMasterOpen"));
    EXPECT_TRUE(env.s.data.aliases().empty());
    // The program leaves its own error handler and table settings in force when it ends, unlike
    // its variables and tables.
    EXPECT_EQ(env.s.handlerName(), "errtrapa");
    EXPECT_TRUE(env.s.data.settings.deletedHidden);
    EXPECT_TRUE(env.s.data.settings.near);
    EXPECT_FALSE(env.s.data.settings.exact);
}

// With a matching register row the caption gains the version suffix, while the unregistered run
// above shows the bare title. The 4 shown is the program's own version, not the registered 6.
TEST_F(ShellTest, RegisteredVersionSixGivesTheCaptionSuffixAndNoWarning) {
    registerProgram(6);
    std::string caption;
    driver.onShown("HM990S01", [&](ui::Screen* sc, int) {
        caption = sc->windowTitle().toStdString();
        EXPECT_EQ(sc->property("ProgVersion").toString(), "4");
        sc->close();
    });
    plantsuite_program(env.s);
    EXPECT_TRUE(env.dialogs->messages().empty());
    EXPECT_EQ(caption, "Test Items   Prog.Version:-  4");
}

// A row that exists but holds another number is treated like a missing row: one warning, and the
// program still opens its list.
TEST_F(ShellTest, OtherRegisteredVersionWarns) {
    registerProgram(5);
    driver.onShown("HM990S01", [&](ui::Screen* sc, int) { sc->close(); });
    plantsuite_program(env.s);
    ASSERT_EQ(env.dialogs->messages().size(), 1u);
    EXPECT_EQ(env.dialogs->messages()[0].text, ui::outOfDateText("Test Items"));
}

// Priming clears the done marks of the chosen tutorial, sets stepno and altlangno from its rows
// and looks up the language name. Tutorials on both sides of the chosen one show that the clearing
// stops at its borders.
TEST_F(ShellTest, TutorialPrimingMarksOnlyTheChosenTutorialAndTakesItsLanguage) {
    registerProgram(6);
    const auto& sys = env.sysDir.path();
    // The name is stored with blanks around it, so the expected "Nederlands" also shows that it is
    // trimmed.
    appendRow(sys, "language", {{"ALTLANGNO", N(3)}, {"OLANGNAME", S("  Nederlands ")}});
    // Tutorials 1 and 3 carry language 9 and tutorial 2 carries 3, so an altlangno of 3 can only
    // come from the chosen tutorial. Each row starts as done.
    struct Step { double tno, sno, lang; } steps[] = {{1, 1, 9}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}, {3, 1, 9}};
    for (auto st : steps)
        appendRow(sys, "tutorial", {{"TUTORNO", N(st.tno)}, {"STEPNO", N(st.sno)}, {"FORMCD", S("HM990S01")},
                                    {"DONETHIS", L(true)}, {"ALTLANGNO", N(st.lang)}});
    // These two variables request the priming and must be set before the program starts; tutison
    // is down again when it ends.
    env.s.vars.setLogical("tutison", true);
    env.s.vars.setNumber("tutorno", 2);
    bool tutVisible = false, tutorialOpen = false;
    driver.onShown("HM990S01", [&](ui::Screen* sc, int) {
        tutVisible = sc->findChild<QPushButton*>("TUT")->isVisible();
        tutorialOpen = env.s.data.used("tutorial");
        sc->close();
    });
    plantsuite_program(env.s);
    EXPECT_TRUE(tutVisible);
    EXPECT_TRUE(tutorialOpen);
    EXPECT_EQ(env.s.vars.number("stepno"), 1);
    EXPECT_EQ(env.s.vars.number("altlangno"), 3);
    EXPECT_EQ(env.s.vars.text("olangname"), "Nederlands");
    // Exactly one message: the register row matches, so the reminder is not preceded by a version
    // warning.
    ASSERT_EQ(env.dialogs->messages().size(), 1u);
    EXPECT_EQ(env.dialogs->messages()[0].text,
              "A Tutorial has been primed\n\nIn the NEXT screen to appear, Click on the Tutorial Icon to begin");
    EXPECT_EQ(env.dialogs->messages()[0].title, "Reminder,,,");
    EXPECT_FALSE(env.s.vars.logical("tutison"));
    // What reached disk, read by an independent reader: tutorial 2 not done, the others untouched.
    const std::string cmd = std::string(PYTHON3) +
                            " -c \"import dbfread,sys; print(' '.join('%d.%d:%s' % (r['TUTORNO'], r['STEPNO'], "
                            "r['DONETHIS']) for r in dbfread.DBF(sys.argv[1])))\" " +
                            (sys / "tutorial.dbf").string();
    // If the reader cannot be started or fails, this stays empty and the comparison below fails
    // instead of passing unnoticed.
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    // The rows come in the order they were appended. Those of tutorial 2 turned from True to
    // False, while 1.1 and 3.1 kept their True.
    EXPECT_EQ(out, "1.1:True 2.1:False 2.2:False 2.3:False 3.1:True\n");
}

// The tutorial names language 8, for which the language table has no row, so olangname falls back
// to the marker string instead of keeping an older name.
TEST_F(ShellTest, UnknownTutorialLanguageGivesInitchar) {
    registerProgram(6);
    appendRow(env.sysDir.path(), "tutorial",
              {{"TUTORNO", N(4)}, {"STEPNO", N(2)}, {"FORMCD", S("HM990S01")}, {"ALTLANGNO", N(8)}});
    env.s.vars.setLogical("tutison", true);
    env.s.vars.setNumber("tutorno", 4);
    driver.onShown("HM990S01", [&](ui::Screen* sc, int) { sc->close(); });
    plantsuite_program(env.s);
    // The tutorial's single row is step 2, so the starting step is read from the table and is not
    // a fixed 1.
    EXPECT_EQ(env.s.vars.number("stepno"), 2);
    EXPECT_EQ(env.s.vars.text("olangname"), std::string(18, 'x'));
}

// The chain HM990S01 -> S03 -> S04 -> S05; the gesture is made on S05's Close button.
struct GestureCase {
    // Becomes the last part of the test's name, so it must consist of letters, digits or
    // underscores, as googletest requires.
    const char* name;
    // True makes a right click on Close, false a wheel turn.
    bool rightClick;
    // When false, the variable windowshade is not created at all, which is a different case from
    // creating it as false.
    bool shadeDefined;
};

class GestureTest : public ShellTest, public ::testing::WithParamInterface<GestureCase> {};

// Each opening click blocks inside the callback of the screen below, so the callbacks nest four
// deep until S05 makes the gesture. The calls then unwind from S05 to S01. A right click closes
// the list as well; a wheel turn stops there and leaves it open and refilled.
TEST_P(GestureTest, GesturePassesDownTheChain) {
    const GestureCase c = GetParam();
    registerProgram(6);
    if (c.shadeDefined) env.s.vars.setLogical("windowshade", true);
    std::vector<std::string> registryAtTop;
    bool shadeShownBelow = false;
    bool listClosedItself = true;
    int fillsBefore = 0;
    // The name is captured by value because the loop variable is gone when the callbacks run; the
    // rest is captured by reference.
    for (const char* n : {"HM990S01", "HM990S03", "HM990S04"})
        driver.onShown(n, [&, n](ui::Screen* sc, int times) {
            // A screen may be reported again when it comes back to the front. Without this guard
            // the list would open the whole chain a second time.
            if (times > 1) return;
            if (std::string(n) == "HM990S01") fillsBefore = static_cast<hm990::HM990S01*>(sc)->filled;
            sc->findChild<QPushButton*>("cmdOpen")->click();
            // Back here only when the child has closed.
            if (std::string(n) == "HM990S01" && sc) {
                listClosedItself = sc->closing();
                if (!listClosedItself) {
                    EXPECT_FALSE(env.s.vars.logical("goscreen1"));
                    EXPECT_TRUE(sc->property("offdoing").toString().isEmpty());
                    // Coming back to the list refills it exactly once; the count was taken before
                    // the chain was opened.
                    EXPECT_EQ(static_cast<hm990::HM990S01*>(sc)->filled, fillsBefore + 1);
                    EXPECT_EQ(env.registry(), (std::vector<std::string>{"MAINFORM", "HM990S01"}));
                    auto* shade = sc->findChild<ui::ImageBox*>("lbImage");
                    EXPECT_FALSE(shade->isVisible());
                    // After a wheel turn the list is still open, so the test has to close it for
                    // the program to return.
                    sc->close();
                }
            }
        });
    driver.onShown("HM990S05", [&](ui::Screen* sc, int) {
        registryAtTop = env.registry();
        // Climbs from S05 over S04 and S03 to S01, which works because each screen is the child of
        // the one that opened it.
        auto* list = sc->parentWidget()->parentWidget()->parentWidget();
        shadeShownBelow = list->findChild<ui::ImageBox*>("lbImage")->isVisible();
        EXPECT_EQ(list->property("offdoing").toString(), "XXXX");
        auto* close = sc->findChild<QPushButton*>("cmdClose");
        if (c.rightClick)
            rightClick(close);
        else
            wheelTurn(close);
    });
    EXPECT_EQ(plantsuite_program(env.s), 0);
    EXPECT_EQ(registryAtTop,
              (std::vector<std::string>{"MAINFORM", "HM990S01", "HM990S03", "HM990S04", "HM990S05"}));
    EXPECT_EQ(shadeShownBelow, c.shadeDefined);
    // A right click must take the list down too, and a wheel turn must not, so the two flags agree
    // in all three cases.
    EXPECT_EQ(listClosedItself, c.rightClick);
    // A gesture never outlives the program.
    EXPECT_FALSE(env.s.vars.logical("getoutprog"));
    EXPECT_FALSE(env.s.vars.logical("goscreen1"));
    EXPECT_TRUE(env.s.data.aliases().empty());
}

INSTANTIATE_TEST_SUITE_P(Chain, GestureTest,
                         ::testing::Values(GestureCase{"RightClickEndsTheProgram", true, true},
                                           GestureCase{"WheelStopsAtTheListScreen", false, true},
                                           GestureCase{"WheelWithoutShade", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same gesture with no chain above it: made on the bottom screen, it ends the program normally
// and leaves no table open.
TEST_F(ShellTest, RightClickOnTheListScreensCloseClosesWithoutFlag) {
    registerProgram(6);
    driver.onShown("HM990S01", [&](ui::Screen* sc, int) { rightClick(sc->findChild<QPushButton*>("cmdClose")); });
    EXPECT_EQ(plantsuite_program(env.s), 0);
    EXPECT_TRUE(env.s.data.aliases().empty());
}

}  // namespace

namespace {

TEST_F(ShellTest, ModelessChildClosesWhenItsOpenerIsActivatedAgain) {
    auto* opener = new hm990::ChainScreen(env.s, "HM990S03", nullptr);
    QPointer<ui::Screen> o(opener);
    ASSERT_TRUE(opener->runModeless());
    // The screen has no such box of its own here, so the test adds one, unchecked, for the destroy
    // step to find by its name.
    auto* balloons = new QCheckBox(opener);
    balloons->setObjectName("chkBalloons");
    balloons->setChecked(false);
    QCoreApplication::processEvents();
    ASSERT_EQ(env.registry(), (std::vector<std::string>{"MAINFORM", "HM990S03"}));
    // The guarded pointer turns null if the child is deleted, which lets the test look at it after
    // the closing.
    QPointer<ui::Screen> child = new hm990::ChainScreen(env.s, "HM990S04", opener);
    opener->openModeless(child);
    QCoreApplication::processEvents();
    EXPECT_EQ(env.registry(), (std::vector<std::string>{"MAINFORM", "HM990S03", "HM990S04"}));
    EXPECT_EQ(opener->offdoing(), "XXXX");
    EXPECT_TRUE(child->isVisible());
    // The user clicks the opener: the registry closes what was opened after it.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(opener, &activate);
    // Closing may delete the child at once or leave it waiting for deletion; both count as closed.
    EXPECT_TRUE(child.isNull() || child->closing());
    EXPECT_EQ(env.registry(), (std::vector<std::string>{"MAINFORM", "HM990S03"}));
    EXPECT_TRUE(opener->offdoing().isEmpty());
    // Its destroy step takes the balloon switch.
    env.s.vars.setLogical("pShowBalloons", true);
    // The switch was just set to true, so the false that follows must have come from the unchecked
    // box.
    opener->close();
    EXPECT_FALSE(env.s.vars.logical("pShowBalloons"));
    // ... and stores the layout for the user.
    xb::WorkArea& fp = env.s.data.use(env.sysDir.path(), "formposn");
    fp.setOrder("UCDxFNM");
    // The key is the number 7 right-aligned in ten places, followed directly by the screen's name.
    ASSERT_TRUE(fp.seek(S("         7HM990S03")));
    EXPECT_FALSE(fp.logical("balloons"));
    env.s.data.close("formposn");
    // Deletions that were posted for later do not run without an event loop at the right level, so
    // they are flushed here while the session still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

namespace {

// A list screen whose program takes the tutorial's language from the table's first row.
class FirstRowLanguage : public ui::ListScreen {
public:
    explicit FirstRowLanguage(rt::Session& s)
        : ui::ListScreen(s, "HM991S01", ui::Program{"HM991", 8, ui::ListMode::Modeless, {}, {}, {}, {}, true}) {}

protected:
    // Adds just a caption and a button named cmdClose, without the list and open button of the
    // other test program.
    void buildControls() override {
        setWindowTitle("First row");
        auto* close = new QPushButton("Close", this);
        close->setObjectName("cmdClose");
    }
};

TEST_F(ShellTest, TutorialLanguageFromTheTablesFirstRow) {
    const auto& sys = env.sysDir.path();
    appendRow(sys, "language", {{"ALTLANGNO", N(9)}, {"OLANGNAME", S("Deutsch")}});
    appendRow(sys, "tutorial", {{"TUTORNO", N(2)}, {"STEPNO", N(1)}, {"ALTLANGNO", N(3)}});
    // Appended second, yet it counts as the first row because tutorial 1 sorts before tutorial 2.
    // The expected language is therefore 9, neither that of the first record nor that of the
    // chosen tutorial.
    appendRow(sys, "tutorial", {{"TUTORNO", N(1)}, {"STEPNO", N(1)}, {"ALTLANGNO", N(9)}});
    env.s.vars.setLogical("tutison", true);
    env.s.vars.setNumber("tutorno", 2);
    QPointer<ui::Screen> sc = new FirstRowLanguage(env.s);
    // Runs the load and init steps without a modal loop, so the results can be checked straight
    // away.
    ASSERT_TRUE(sc->prepare());
    EXPECT_EQ(env.s.vars.number("altlangno"), 9);
    EXPECT_EQ(env.s.vars.text("olangname"), "Deutsch");
    EXPECT_EQ(env.s.vars.text("progname"), "HM991/8");
    // Without a version row: the warning came first, then the reminder.
    EXPECT_EQ(env.dialogs->texts().size(), 2u);
    sc->close();
    EXPECT_TRUE(env.s.data.aliases().empty());
    EXPECT_FALSE(env.s.vars.logical("tutison"));
    // Deleting through the guarded pointer is harmless if closing has already destroyed the
    // screen, because the pointer is then null.
    delete sc.data();
}

}  // namespace
