// Help balloons and prediction switches: where a balloon goes, its life on a screen, the balloon
// switch of a screen, and the switches kept in the data folder's predicts table.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include <QCheckBox>
#include <QDialog>
#include <QPushButton>

#include "common/predicts.h"
#include "common/tables.h"
#include "fixture.h"
#include "ui/balloon.h"

namespace {

// The control spans x 100 to 150 and y 200 to 220, and the balloon is 120 by 60, so each expected
// corner follows from those edges. "BR" puts the balloon's bottom right corner on the control's
// top left: 100 - 120 = -20 and 200 - 60 = 140. A code that matches no known one exactly, such as
// "br" or "BLLX", falls to the default place at the control's bottom right, (150, 220), with
// rotateFlip 0.
TEST(BalloonPlace, PositionCodesAreComparedExactly) {
    const QRect control(100, 200, 50, 20);
    const QSize balloon(120, 60);
    struct Case {
        const char* code;
        int rotateFlip, left, top;
        bool pointerBelow;
    };
    // pointerBelow goes with the balloons that sit above the control (top 140); those starting at
    // y 200 or 220 have it false. "TRT" differs from "TR" in the top alone, 200 against 220.
    const Case cases[] = {
        {"BR", 2, 100 - 120, 200 - 60, true},  {"BLL", 6, 100, 200 - 60, true},
        {"BL", 6, 150, 200 - 60, true},        {"TRT", 4, 100 - 120, 200, false},
        {"TR", 4, 100 - 120, 220, false},      {"TLL", 0, 100, 220, false},
        {"", 0, 150, 220, false},              {"br", 0, 150, 220, false},
        {"BLLX", 0, 150, 220, false},          {"TL", 0, 150, 220, false},
    };
    for (const Case& c : cases) {
        ui::BalloonPlace p = ui::placeBalloon(c.code, control, balloon);
        EXPECT_EQ(p.rotateFlip, c.rotateFlip) << c.code;
        EXPECT_EQ(p.topLeft, QPoint(c.left, c.top)) << c.code;
        EXPECT_EQ(p.pointerBelow, c.pointerBelow) << c.code;
    }
}

class BalloonsTest : public RuntimeTest {
protected:
    // The base SetUp must run first, since it creates the system folder that holds messages. The
    // box starts unticked, so a balloon attached to a control stays off until a test ticks it,
    // while a direct showHelpballoon call shows one regardless.
    void SetUp() override {
        RuntimeTest::SetUp();
        screen = new QDialog;
        screen->setObjectName("XR100S01");
        screen->resize(600, 400);
        box = new QCheckBox(screen);
        box->setObjectName("chkBalloons");
        a = new QPushButton("A", screen);
        a->setGeometry(300, 200, 60, 24);
        b = new QPushButton("B", screen);
        b->setGeometry(40, 40, 60, 24);
        screen->show();
        rt::UseTable m(s, "messages");
        // The blanks around the text let a test see that the balloon shows it trimmed. Of the two
        // rows, this one alone has a text in the other language.
        m->append({{"CALLCODE", xb::Value::str("XR100S0101")}, {"MESAGE", xb::Value::str("  Help on A  ")},
                   {"OMESAGE", xb::Value::str("Ayuda A")}});
        m->append({{"CALLCODE", xb::Value::str("XR100S0102")}, {"MESAGE", xb::Value::str("Help on B")}});
    }
    // Deleting the screen also deletes its children: the box, both buttons and a balloon still on
    // it.
    void TearDown() override {
        delete screen;
        RuntimeTest::TearDown();
    }
    // The empty name matches any object, and the search stops at the screen's own children, so a
    // balloon parented to a control would not be counted.
    QList<ui::HelpBalloon*> balloons() const {
        return screen->findChildren<ui::HelpBalloon*>(QString(), Qt::FindDirectChildrenOnly);
    }
    QDialog* screen = nullptr;
    QCheckBox* box = nullptr;
    QPushButton *a = nullptr, *b = nullptr;
};

TEST_F(BalloonsTest, OneBalloonAtATimeAndShowFalseRemovesIt) {
    K6COMMON::showHelpballoon(s, screen, a, "XR100S0101", true, "BR");
    ASSERT_EQ(balloons().size(), 1u);
    ui::HelpBalloon* shown = balloons().front();
    EXPECT_EQ(shown->objectName(), "BGimg");
    EXPECT_EQ(shown->text(), "Help on A");
    EXPECT_EQ(shown->rotateFlip(), 2);
    // The place is worked out from the balloon's own size: its bottom right corner must meet A's
    // top left corner at (300, 200).
    EXPECT_EQ(shown->pos(), QPoint(300 - shown->width(), 200 - shown->height()));
    EXPECT_EQ(shown->balloontxt()->y(), 20);
    EXPECT_EQ(shown->shape1()->y(), 10);
    EXPECT_EQ(screen->property("objBalloon").toString(), "BGimg");
    // A second balloon while one is shown: the first stays, with its text.
    K6COMMON::showHelpballoon(s, screen, b, "XR100S0102", true, "TLL");
    ASSERT_EQ(balloons().size(), 1u);
    EXPECT_EQ(balloons().front()->text(), "Help on A");
    K6COMMON::burstBalloon(screen);
    EXPECT_TRUE(balloons().empty());
    EXPECT_EQ(screen->property("objBalloon").toString(), "");
    // Show, then show false: nothing is left on the screen.
    K6COMMON::showHelpballoon(s, screen, b, "XR100S0199", true, "other");
    ASSERT_EQ(balloons().size(), 1u);
    // No row of messages has the code XR100S0199, so the fallback text is shown instead of no
    // balloon.
    EXPECT_EQ(balloons().front()->text(), "Help message not found");
    // "other" is no known position code, so the default place applies: B's right edge is 40 + 60 =
    // 100 and its bottom is 40 + 24 = 64.
    EXPECT_EQ(balloons().front()->pos(), QPoint(100, 64));
    // The balloon goes although the code passed here differs from the one it was shown with.
    K6COMMON::showHelpballoon(s, screen, b, "XR100S0102", false, "other");
    EXPECT_TRUE(balloons().empty());
    EXPECT_EQ(screen->property("objBalloon").toString(), "");
    // The other language's text; messages was opened for the lookups and closed again.
    s.vars.setLogical("PA_altlang", true);
    K6COMMON::showHelpballoon(s, screen, a, "XR100S0101", true, "TR");
    EXPECT_EQ(balloons().front()->text(), "Ayuda A");
    EXPECT_FALSE(s.data.used("messages"));
    // The lookup must not leave its text in the variable mesage, which the shutdown screen shows
    // to the user. A missing variable passes, and so does one with another text.
    EXPECT_FALSE(s.vars.exists("mesage") && s.vars.textOr("mesage", "") == "Ayuda A");
}

// showHelpballoon may close messages when it opened the table itself. Closing it here would take
// it away from a caller that is still working with it.
TEST_F(BalloonsTest, CallersOpenMessagesStaysOpen) {
    s.data.use(sys, "messages");
    K6COMMON::showHelpballoon(s, screen, a, "XR100S0101", true, "BR");
    EXPECT_TRUE(s.data.used("messages"));
}

TEST_F(BalloonsTest, PointerEnteringAndLeavingAControl) {
    K6COMMON::attachHelpBalloon(s, screen, a, "XR100S0101", "BL");
    // sendEvent delivers at once and does not take ownership, so events on the stack will do and
    // enter can be sent twice.
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(a, &enter);
    EXPECT_TRUE(balloons().empty());  // balloons are switched off on this screen
    // The box is ticked after the balloon was attached, so its state has to be read when the
    // pointer enters, not when attaching.
    box->setChecked(true);
    QApplication::sendEvent(a, &enter);
    ASSERT_EQ(balloons().size(), 1u);
    EXPECT_EQ(balloons().front()->rotateFlip(), 6);
    QApplication::sendEvent(a, &leave);
    EXPECT_TRUE(balloons().empty());
}

TEST_F(BalloonsTest, BalloonStatusFromTheBalloonsTable) {
    {
        rt::UseTable t(s, "balloons");
        t->append({{"FORMNAME", xb::Value::str("XR100S01")}, {"SHOWTHEM", xb::Value::boolean(true)}});
        t->append({{"FORMNAME", xb::Value::str("XR100S02")}, {"SHOWTHEM", xb::Value::boolean(false)}});
    }
    struct Case {
        const char* name;
        bool ticked;
    };
    // A name needs a row of its own: "XR100" is the beginning of a stored name and "XR100S01X" is
    // longer than one, and both leave the box unticked, as "XR100S03" does.
    const Case cases[] = {{"XR100S01", true}, {"XR100S02", false}, {"XR100S03", false},
                          {"XR100", false}, {"XR100S01X", false}, {"Ł", false}};
    for (const Case& c : cases) {
        // Starting from the opposite state proves that the call sets the box. For XR100S03 it
        // starts ticked and must be cleared.
        box->setChecked(!c.ticked);
        K6COMMON::getBalloonStatus(s, screen, c.name);
        EXPECT_EQ(box->isChecked(), c.ticked) << c.name;
        EXPECT_EQ(screen->property("showBalloons"), QVariant(false));
        EXPECT_EQ(screen->property("objBalloon").toString(), "");
    }
    EXPECT_FALSE(s.data.used("balloons"));
}

// The data folder is apart from the system folder and starts empty, so a test can see which call
// creates predicts.
class PredictsTest : public RuntimeTest {
protected:
    void SetUp() override {
        RuntimeTest::SetUp();
        data = root / "plants";
        fs::create_directories(data);
        s.vars.setText("fipath", data.string() + "/");
    }
    fs::path data;
};

TEST_F(PredictsTest, SwitchesAreCreatedKeptAndChanged) {
    // chg on a data folder without the table creates nothing.
    K6COMMON::chgPredict(s, "XR201S03", false);
    EXPECT_EQ(dialogs->texts(), std::vector<std::string>{"File PREDICTS not found"});
    EXPECT_FALSE(rt::tableExists(data, "predicts"));

    // Asking is what creates the table: the first getPredict makes it, adds a row for the code and
    // answers true.
    EXPECT_TRUE(K6COMMON::getPredict(s, "XR201S0301"));
    EXPECT_TRUE(rt::tableExists(data, "predicts"));
    EXPECT_TRUE(K6COMMON::getPredict(s, "HM611S01"));
    K6COMMON::chgPredict(s, "HM611S01", false);
    EXPECT_FALSE(K6COMMON::getPredict(s, "HM611S01"));
    // usepredict follows the latest answer: false after HM611S01 was switched off, true again once
    // HM611 is asked for below.
    EXPECT_FALSE(s.vars.logical("usepredict"));
    // A shorter code is another code, not a prefix of a stored one.
    EXPECT_TRUE(K6COMMON::getPredict(s, "HM611"));
    EXPECT_TRUE(s.vars.logical("usepredict"));
    // Codes the field cannot hold answer true and store nothing; chg of them finds no row.
    EXPECT_TRUE(K6COMMON::getPredict(s, "Ł"));
    EXPECT_TRUE(K6COMMON::getPredict(s, "HM611S01XYZ"));
    dialogs->clear();
    K6COMMON::chgPredict(s, "HM620S01", true);
    K6COMMON::chgPredict(s, "Ł", true);
    EXPECT_EQ(dialogs->texts(), (std::vector<std::string>{"Record not found in PREDICTS", "Record not found in PREDICTS"}));
    for (const auto& m : dialogs->messages()) {
        EXPECT_EQ(m.title, "Warning");
        EXPECT_EQ(m.icon, rt::Icon::Question);
    }
    EXPECT_FALSE(s.data.used("predicts"));

    QJsonArray rows = readTable(data / "predicts.dbf");
    // The rows come in the order the codes were first asked for. The repeated request for HM611S01
    // and the chgPredict calls added none.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(field(rows, 0, "PREDICTCD"), "XR201S0301");
    EXPECT_EQ(field(rows, 0, "PREDICTDE"), "Date and descriptions in XR201S03");
    EXPECT_EQ(field(rows, 1, "PREDICTCD"), "HM611S01");
    EXPECT_EQ(field(rows, 1, "PREDICTDE"), "Not coded in XRCOMMON");
    EXPECT_EQ(field(rows, 1, "USEPREDICT"), "F");
    EXPECT_EQ(field(rows, 2, "PREDICTCD"), "HM611");
    const std::string check = std::string(XBTOOL) + " check " + (data / "predicts.dbf").string() + " > /dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// A message box waits for the user: while one is up, the data folder's lock is free (another user's
// getPredict goes on) and the table is closed.
TEST_F(PredictsTest, NoLockIsHeldWhileAMessageIsUp) {
    // The probe runs before the scripted answer is given, so it sees the lock and the table as
    // they are when the message is asked for.
    struct Probing : ui::ScriptedDialogs {
        std::function<void()> probe;
        rt::Answer message(const rt::MessageSpec& m) override {
            probe();
            return ScriptedDialogs::message(m);
        }
    };
    auto d = std::make_unique<Probing>();
    Probing* probing = d.get();
    std::vector<bool> folderFree, tableClosed;
    probing->probe = [&] {
        const int fd = ::open(data.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // A flock belongs to the open file description, so this separate open conflicts even with
        // a lock held by this same process. LOCK_NB makes a taken lock fail at once instead of
        // hanging the test, and closing the descriptor releases the lock the probe took.
        folderFree.push_back(fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0);
        if (fd >= 0) ::close(fd);
        tableClosed.push_back(!s.data.used("predicts"));
    };
    probing->onExhausted = [](const std::string& m) { ADD_FAILURE() << m; };
    // The fixture's pointer has to follow the new object, because TearDown asks it for unused
    // answers.
    dialogs = probing;
    s.setDialogs(std::move(d));

    K6COMMON::chgPredict(s, "HM611S01", false);  // no table yet
    K6COMMON::getPredict(s, "HM611S01");
    K6COMMON::chgPredict(s, "HM620S01", false);  // no row
    K6COMMON::chgPredict(s, "HM611S01", false);
    EXPECT_EQ(dialogs->texts(), (std::vector<std::string>{"File PREDICTS not found", "Record not found in PREDICTS"}));
    EXPECT_EQ(folderFree, (std::vector<bool>{true, true}));
    EXPECT_EQ(tableClosed, (std::vector<bool>{true, true}));
    EXPECT_FALSE(K6COMMON::getPredict(s, "HM611S01"));
}

TEST_F(PredictsTest, TwoUsersStartingAtOnceCreateTheTableOnce) {
    // Another process asks for switches at the same moment as this one.
    pid_t child = ::fork();
    // The child must leave through _exit. Returning would carry the test on in two processes, and
    // the child's TearDown would remove the folder the parent still uses.
    if (child == 0) {
        rt::Session other;
        other.vars.setText("fipath", data.string());
        other.setDialogs(std::make_unique<ui::ScriptedDialogs>());
        for (int i = 0; i < 20; ++i) K6COMMON::getPredict(other, "CHILD" + std::to_string(i));
        ::_exit(0);
    }
    for (int i = 0; i < 20; ++i) K6COMMON::getPredict(s, "PARENT" + std::to_string(i));
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QJsonArray rows = readTable(data / "predicts.dbf");
    // Each process asks for 20 codes of its own, so 20 + 20 = 40 rows. A table created over the
    // other's, or a lost append, would leave fewer.
    EXPECT_EQ(rows.size(), 40);
}

}  // namespace
