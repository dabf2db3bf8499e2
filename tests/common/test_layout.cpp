// Window layout per user (resizform) and the shutdown handler (MYshutdown, both variants).
#include <sys/stat.h>

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>

#include "common/layout.h"
#include "common/tables.h"
#include "fixture.h"

namespace {

// Gives each test a main window of 1280 by 800, registered with the session, and makes user 7 the
// current one. Sizes restored by resizform are capped by that window, and layout rows are found by
// user and form name.
class LayoutTest : public RuntimeTest {
protected:
    void SetUp() override {
        // The base setup runs first, because the lines below already use the session.
        RuntimeTest::SetUp();
        main.resize(1280, 800);
        s.setMainForm(&main);
        s.vars.setNumber("puusercd", 7);
    }
    // Writes a layout row for user 7 directly, without going through resizform. That way a restore
    // can be tested alone, and with values that storing would not write, such as a negative top.
    // The order is top, left, width, height.
    void storeRow(const std::string& name, int t, int l, int w, int h, bool balloons = false, bool predict = false) {
        rt::UseTable f(s, "formposn");
        f->append({{"USERCD", xb::Value::number(7)}, {"FORMNAME", xb::Value::str(name)}, {"T", xb::Value::number(t)},
                   {"L", xb::Value::number(l)}, {"W", xb::Value::number(w)}, {"H", xb::Value::number(h)},
                   {"BALLOONS", xb::Value::boolean(balloons)}, {"USEPREDICT", xb::Value::boolean(predict)}});
    }
    // Asked of the current style, so the expected height limit follows the platform the test runs
    // on.
    static int titleBar() { return QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight); }
    QMainWindow main;
};

TEST_F(LayoutTest, RestoreCapsToTheMainWindowAndKeepsScreensWithinReach) {
    struct Case {
        int t, l, w, h;
        int expT, expL, expW, expH;  // expL -1: brought back on screen
    };
    // The height limit leaves room for the title bar: with one of 24 pixels, a stored height of
    // 5000 would come back as 776. The width limit is the full 1280.
    const int maxH = 800 - titleBar();
    const Case cases[] = {
        {10, 20, 2000, 300, 10, 20, 1280, 300},
        {10, 20, 400, 5000, 10, 20, 400, maxH},
        {-30, 15, 400, 300, -30, 15, 400, 300},     // partly off the top: still reachable, kept
        {5000, 5000, 400, 300, -1, -1, 400, 300},   // nowhere on any screen: brought back
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i);
        // Rows of earlier cases stay in the table, so every case needs its own form name:
        // HM610S02, HM611S02 and so on.
        const std::string name = "HM61" + std::to_string(i++) + "S02";
        storeRow(name, c.t, c.l, c.w, c.h, true, true);
        QWidget form;
        // A size that no case expects, so a restore that did nothing would be noticed.
        form.resize(123, 45);
        form.show();
        // Both switches start as false while the stored row says true, which proves that the row
        // sets them.
        s.vars.setLogical("pShowBalloons", false);
        s.vars.setLogical("usepredict", false);
        K6COMMON::resizform(s, &form, name, "I");
        EXPECT_EQ(form.width(), c.expW);
        EXPECT_EQ(form.height(), c.expH);
        if (c.expL >= 0) {
            // QPoint takes x first, so left comes before top here, the reverse of the table order.
            EXPECT_EQ(form.pos(), QPoint(c.expL, c.expT));
        } else {
            QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
            // The exact place depends on the screen, so the test only asks that a 40 by 20 patch
            // at the window's top left corner lies in the usable area.
            EXPECT_TRUE(screen.contains(QRect(form.pos(), QSize(40, 20)))) << form.pos().x() << "," << form.pos().y();
        }
        EXPECT_TRUE(s.vars.logical("pShowBalloons"));
        EXPECT_TRUE(s.vars.logical("usepredict"));
    }
    EXPECT_FALSE(s.data.used("formposn"));
}

TEST_F(LayoutTest, StoreAndRestoreRoundTripPerUserAndSharedHM100S30Row) {
    QWidget a;
    a.show();
    a.move(-30, 40);
    a.resize(500, 350);
    s.vars.setLogical("pShowBalloons", true);
    s.vars.setLogical("usepredict", false);
    s.vars.setLogical("useResize", false);  // storing does not depend on it
    // "C" stores the layout and "I" restores it. Names that begin with HM100S30 share one row
    // under that prefix, whatever letter follows.
    K6COMMON::resizform(s, &a, "HM100S30A", "C");
    a.move(60, 70);
    K6COMMON::resizform(s, &a, "HM100S30B", "C");  // the same row, overwritten
    QJsonArray rows = readTable(sys / "formposn.dbf");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(field(rows, 0, "USERCD"), "7");
    EXPECT_EQ(field(rows, 0, "FORMNAME"), "HM100S30");
    // T is the y coordinate and L the x coordinate, so move(60, 70) must be stored as 70 and 60.
    EXPECT_EQ(field(rows, 0, "T"), "70");
    EXPECT_EQ(field(rows, 0, "L"), "60");
    EXPECT_EQ(field(rows, 0, "W"), "500");
    EXPECT_EQ(field(rows, 0, "H"), "350");
    EXPECT_EQ(field(rows, 0, "BALLOONS"), "T");
    EXPECT_EQ(field(rows, 0, "USEPREDICT"), "F");

    // A negative position is stored as 0.
    a.move(-30, -20);
    // The limit at 0 applies when storing. A row that already holds a negative top is restored as
    // it is, as the first test shows.
    K6COMMON::resizform(s, &a, "HM100S30", "C");
    rows = readTable(sys / "formposn.dbf");
    EXPECT_EQ(field(rows, 0, "T"), "0");
    EXPECT_EQ(field(rows, 0, "L"), "0");

    // useResize off: the design size stays and the switches keep their values.
    QWidget b;
    // Differs from the stored 500 by 350, so a restore that ignored useResize would change it.
    b.resize(200, 100);
    s.vars.setLogical("pShowBalloons", false);
    K6COMMON::resizform(s, &b, "HM100S30C", "I");
    EXPECT_EQ(b.size(), QSize(200, 100));
    EXPECT_FALSE(s.vars.logical("pShowBalloons"));
    // Another user has no row.
    s.vars.setLogical("useResize", true);
    // The only row belongs to user 7, so the search for user 8 finds nothing.
    s.vars.setNumber("puusercd", 8);
    s.vars.setLogical("punagger", false);
    K6COMMON::resizform(s, &b, "HM100S30C", "I");
    EXPECT_EQ(b.size(), QSize(200, 100));
    // Without a row the size is left alone, but both switches, false until now, are set to true as
    // defaults.
    EXPECT_TRUE(s.vars.logical("pShowBalloons"));
    EXPECT_TRUE(s.vars.logical("usepredict"));
}

TEST_F(LayoutTest, FirstUseNoticeOnTheFirstThreeListScreens) {
    s.vars.setLogical("punagger", true);
    s.vars.setNumber("punagcount", 0);
    QWidget form;
    for (const char* name : {"HM611S02", "HM620S01", "hm611s01", "HM618S01", "HM641S01"})
        K6COMMON::resizform(s, &form, name, "I");
    auto texts = dialogs->texts();
    // Five restores give just three notices. Finding the text at position 0 with rfind means
    // "starts with": the first notice opens directly and the later two with REMEMBER.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].rfind("Windows in Rull Tavra are resizable", 0), 0u);
    EXPECT_EQ(texts[1].rfind("REMEMBER:\n\nWindows in Rull Tavra", 0), 0u);
    EXPECT_EQ(texts[2].rfind("REMEMBER:", 0), 0u);
    EXPECT_NE(texts[0].find("You can set this message OFF in User Preferences"), std::string::npos);
    EXPECT_EQ(dialogs->messages()[0].icon, rt::Icon::Information);
    // The counter rises with each notice shown, from 0 to 3.
    EXPECT_EQ(s.vars.number("punagcount"), 3);
    // Restoring never writes a row.
    EXPECT_EQ(readTable(sys / "formposn.dbf").size(), 0);
}

TEST_F(LayoutTest, MissingFormposnIsAnErrorForTheHandler) {
    fs::remove(sys / "formposn.dbf");
    QWidget form;
    try {
        // A missing table is reported even on a restore, in contrast to a read-only one, which
        // storing passes over silently.
        K6COMMON::resizform(s, &form, "HM611S01", "I");
        FAIL() << "no error";
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), 1);
    }
}

TEST_F(LayoutTest, AReadOnlyFormposnLeavesLayoutsUnsavedAndTheWindowCloses) {
    ::chmod((sys / "formposn.dbf").c_str(), 0444);  // a shared read-only install
    // The whole content is kept for comparison, so a changed value would be noticed as well as an
    // added row.
    const QJsonArray before = readTable(sys / "formposn.dbf");
    QWidget form;
    form.resize(300, 200);
    K6COMMON::resizform(s, &form, "HM611S01", "C");  // a screen closing: no error
    // With both switches true MYshutdown tries to store the main window's size, so the read-only
    // table is really put to the test.
    s.vars.setLogical("pudoshutcode", true);
    s.vars.setLogical("pucanusefiles", true);
    s.shutdownHook = [] {};
    const int quitsBefore = quits;
    HMPROCS::MYshutdown(s);  // the main window closing
    // The quit must still happen, exactly once, although the layout could not be saved.
    EXPECT_EQ(quits - quitsBefore, 1);
    EXPECT_EQ(readTable(sys / "formposn.dbf"), before);
    EXPECT_TRUE(dialogs->texts().empty());
    ::chmod((sys / "formposn.dbf").c_str(), 0644);
}

TEST_F(LayoutTest, ShutdownMatrix) {
    // One combination of variant and switches with its expected effects. The shutdown code must be
    // defined and true before anything happens; storing also needs canUseFiles, and deleting the
    // plantres files happens only in the K6COMMON variant.
    struct Case {
        bool k6;
        int shutcode;  // -1 not defined, 0 false, 1 true
        bool canUseFiles;
        bool quits, stores, deletes;
    };
    const Case cases[] = {
        {true, -1, true, false, false, false}, {true, 0, true, false, false, false},
        {true, 1, false, true, false, false},  {true, 1, true, true, true, true},
        {false, -1, true, false, false, false}, {false, 1, false, true, false, false},
        {false, 1, true, true, true, false},
    };
    const fs::path progs = root / "progs";
    fs::create_directories(progs);
    s.vars.setText("progspath", progs.string() + "/");
    main.move(11, 22);
    main.resize(900, 650);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        // Table and index are rebuilt for every case, since a row from an earlier one would spoil
        // the row count.
        fs::remove(sys / "formposn.dbf");
        fs::remove(sys / "formposn.cdx");
        rt::createSystemTable(sys, "formposn");
        // Written again each time because a deleting case removes them. One byte is enough, as
        // only the presence of the files is checked.
        for (const char* f : {"plantres.dbf", "plantres.fpt"}) std::ofstream(progs / f) << "x";
        // An undefined variable must act like false and not raise an error, so it is released here
        // instead of being set.
        if (c.shutcode < 0)
            s.vars.release("pudoshutcode");
        else
            s.vars.setLogical("pudoshutcode", c.shutcode == 1);
        s.vars.setLogical("pucanusefiles", c.canUseFiles);
        int released = 0;
        s.releaseResourceFile = [&] { ++released; };
        // An empty function still counts as a set hook, so the test can see whether MYshutdown
        // clears it, which must happen exactly when it quits.
        s.shutdownHook = [] {};
        int before = quits;
        if (c.k6)
            K6COMMON::MYshutdown(s);
        else
            HMPROCS::MYshutdown(s);
        EXPECT_EQ(quits - before, c.quits ? 1 : 0);
        EXPECT_EQ(!s.shutdownHook, c.quits);
        QJsonArray rows = readTable(sys / "formposn.dbf");
        // Stops the test on a wrong count, so the fields below are not read from an empty array.
        ASSERT_EQ(rows.size(), c.stores ? 1 : 0);
        if (c.stores) {
            EXPECT_EQ(field(rows, 0, "FORMNAME"), "MENUSIZE");
            EXPECT_EQ(field(rows, 0, "T"), "22");
            EXPECT_EQ(field(rows, 0, "L"), "11");
            EXPECT_EQ(field(rows, 0, "W"), "900");
            EXPECT_EQ(field(rows, 0, "H"), "650");
        }
        EXPECT_EQ(!fs::exists(progs / "plantres.dbf"), c.deletes);
        EXPECT_EQ(!fs::exists(progs / "plantres.fpt"), c.deletes);
        // The resource file must be released once when the plantres files are deleted, and left
        // alone otherwise.
        EXPECT_EQ(released, c.deletes ? 1 : 0);
    }
    // The MENUSIZE row is overwritten, never doubled; a table without its memo file is kept.
    s.vars.setLogical("pudoshutcode", true);
    s.vars.setLogical("pucanusefiles", true);
    fs::remove(progs / "plantres.fpt");
    std::ofstream(progs / "plantres.dbf") << "x";
    // The last case left a MENUSIZE row with T 22. Both calls below must reuse that row, leaving a
    // single one with T 6.
    main.move(5, 6);
    K6COMMON::MYshutdown(s);
    K6COMMON::MYshutdown(s);
    QJsonArray rows = readTable(sys / "formposn.dbf");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(field(rows, 0, "T"), "6");
    EXPECT_TRUE(fs::exists(progs / "plantres.dbf"));
}

}  // namespace
