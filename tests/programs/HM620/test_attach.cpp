// Selecting a genus (HM620S04) and attaching it to a family (HM620S05), driven through the screens
// with the program's tables open as the running program has them.
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

#include "hm620_support.h"
#include "programs/HM620/HM020P01.h"
#include "programs/HM620/HM620S04.h"
#include "programs/HM620/HM620S05.h"
#include "ui/browse.h"
#include "ui/shell.h"

using namespace hm620test;

namespace {

// The tables, settings and variables of a running HM620.
void openProgramTables(Env& e) {
    // Settings and program variables come before the tables, the same order in which the screens
    // are run by name. Rows should be in the files by then, though some tests add more later.
    ui::setRunTimeBehaviour(e.s);
    HM020P01::setpubvars(e.s);
    for (const char* t : {"families", "gendata"}) e.s.data.use(e.data(), t);
}

// Closes the genus browse once it is up, after MOVE (may choose a row); the rows shown and the row
// it opened on (-1 for none) are recorded.
struct BrowseRobot {
    // Three kinds of value: -2 until the browse has been seen, -1 when it opened with no row
    // chosen, otherwise the row from 0.
    int openedOn = -2;
    QStringList shown;
    std::function<void(QTableView*)> move;
    // Has to be called right before the click that opens the browse. That click does not return
    // while the browse is up, so the work is left to a timer that fires in the event loop of the
    // browse. The timer keeps a pointer to this object, which must therefore outlive the click.
    void arm() {
        QTimer::singleShot(0, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* browse = qobject_cast<ui::BrowseWindow*>(w);
                if (!browse || w->objectName() != "HM020gen" || !w->isVisible()) continue;
                QTableView* grid = browse->grid();
                const QModelIndex at = grid->currentIndex();
                // A grid can have a current cell without a chosen row, so the row counts only if
                // it is selected as well.
                openedOn = at.isValid() && grid->selectionModel()->isRowSelected(at.row(), {}) ? at.row() : -1;
                for (int r = 0; r < grid->model()->rowCount(); ++r)
                    shown << grid->model()->index(r, 0).data().toString();
                // Runs after the recording, so openedOn remains the row the program chose.
                if (move) move(grid);
                browse->accept();
                return;
            }
            ADD_FAILURE() << "the browse did not open";
        });
    }
};

// The genera are stored in another order than that of their names, and one starts with a small
// letter. By name, without regard to case, they run Abies, acanthus, Acer, Aesculus, Betula, so a
// search that followed the records or the letter case would give other results.
struct AttachTest : ::testing::Test {
    Env env;
    uint32_t abies = 0, acanthus = 0, acer = 0, aesculus = 0, betula = 0;
    // Also called again by AssociateTable after it has made the tables anew, so it must not rely
    // on running only once.
    void SetUp() override {
        env.family("Pinaceae", 1);
        env.family("Sapindaceae", 2);
        abies = env.genus("Abies", "U  1");
        acer = env.genus("Acer", "U  2");
        // A blank code: this genus has no family yet, unlike Betula, whose code leads nowhere.
        acanthus = env.genus("acanthus", "");
        betula = env.genus("Betula", "U  9");  // a code that names no family
        aesculus = env.genus("Aesculus", "U  2");
        openProgramTables(env);
    }
};

// Each change of the search box must show the first genus, in order of name, that begins with the
// text. "ac" gives acanthus, which comes before Acer, and only "ace" gets to Acer.
TEST_F(AttachTest, SearchByFirstLettersTable) {
    struct Case {
        QString start;  // text before the change
        int cursor;     // where the change is made
        QString insert;
        QString box, match;
        uint32_t AttachTest::*genus;  // null: no match (serchrecno is initno)
    };
    // Leading blanks are dropped from the box itself. In the last case "c" goes in after the "A"
    // of "Ab", and the "b" behind the cursor is cut off, so the search is for "Ac".
    const std::vector<Case> cases = {
        {"", 0, "a", "a", "Abies", &AttachTest::abies},
        {"", 0, "AC", "AC", "acanthus", &AttachTest::acanthus},
        {"", 0, "ace", "ace", "Acer", &AttachTest::acer},
        {"", 0, "acx", "acx", "", nullptr},
        {"", 0, "  be", "be", "Betula", &AttachTest::betula},
        {"", 0, "z", "z", "", nullptr},
        {"Ab", 1, "c", "Ac", "acanthus", &AttachTest::acanthus},  // the text after the cursor goes
    };
    std::vector<std::string> results;
    env.driver.onShown("HM620S04", [&](ui::Screen* sc, int) {
        auto* s04 = static_cast<hm620::HM620S04*>(sc);
        auto* box = ctl<QLineEdit>(sc, "txtSearch");
        for (const auto& c : cases) {
            SCOPED_TRACE(c.insert.toStdString());
            // Qt does not report setText as an edit by the user, as it does insert below; these
            // two lines only prepare the box.
            box->setText(c.start);
            box->setCursorPosition(c.cursor);
            box->insert(c.insert);  // a change by the user
            EXPECT_EQ(box->text(), c.box);
            // The box is rewritten during the change, so the cursor has to be put back at the end
            // or the next letter would land in the wrong place.
            EXPECT_EQ(box->cursorPosition(), c.box.size());
            EXPECT_EQ(ctl<QLineEdit>(sc, "txtMatch")->text(), c.match);
            // 9999999 is the value for no match, so a record number left from the case before
            // would be noticed.
            EXPECT_EQ(s04->serchrecno(), c.genus ? this->*c.genus : 9999999);
        }
        // An empty box matches the first genus.
        box->selectAll();
        box->del();
        EXPECT_EQ(ctl<QLineEdit>(sc, "txtMatch")->text(), "Abies");
        click(sc, "cmdClose");
    });
    (new hm620::HM620S04(env.s))->runModal();
    EXPECT_TRUE(env.texts().empty());
}

TEST_F(AttachTest, MatchClickOpensTheAttachScreenAndThenCloses) {
    std::string genusShown, current, message, newFamily;
    bool s04Closed = false;
    env.driver.onShown("HM620S05", [&](ui::Screen* sc, int) {
        genusShown = ctl<QLineEdit>(sc, "txtGenus")->text().toStdString();
        current = ctl<QLineEdit>(sc, "txtCurrent")->text().toStdString();
        message = ctl<QLabel>(sc, "lblMessage")->text().toStdString();
        newFamily = ctl<QLineEdit>(sc, "txtNewFamily")->text().toStdString();
        click(sc, "cmdClose");
    });
    // Padded to 30 characters like a table field; the attach screen has to show it without the
    // blanks.
    env.s.vars.setText("family", "Pinaceae" + std::string(22, ' '));
    env.driver.onShown("HM620S04", [&](ui::Screen* sc, int) {
        // The screen may be gone after the click. The guarded pointer turns null in that case, so
        // closed is either null or closing.
        QPointer<ui::Screen> p(sc);
        clickBox(ctl<QLineEdit>(sc, "txtMatch"));  // empty: nothing happens
        type(sc, "txtSearch", "ae");
        // The attach screen opens and closes inside this click, so its values are recorded before
        // the next line runs.
        clickBox(ctl<QLineEdit>(sc, "txtMatch"));
        s04Closed = !p || p->closing();
    });
    (new hm620::HM620S04(env.s))->runModal();
    EXPECT_EQ(genusShown, "Aesculus");
    // Found through the code of the genus, "U  2", and not taken from the family variable, which
    // holds Pinaceae.
    EXPECT_EQ(current, "Sapindaceae");
    EXPECT_EQ(message, "This Genus already belongs to a Family");
    EXPECT_EQ(newFamily, "Pinaceae");
    EXPECT_TRUE(s04Closed);
    // Compares the first eight characters only, as the variable may be padded.
    EXPECT_EQ(env.s.vars.text("genus").substr(0, 8), "Aesculus");
}

TEST_F(AttachTest, TheTutorialClosingLeavesTheScreenOpen) {
    bool s04Open = false;
    int tutorials = 0;
    env.driver.onShown("HMT01S01", [&](ui::Screen* sc, int) {
        ++tutorials;
        sc->close();
    });
    env.driver.onShown("HM620S04", [&](ui::Screen* sc, int n) {
        // Acts on the first showing only; if the screen is shown again after the tutorial, the
        // button must not be pressed a second time.
        if (n != 1) return;
        QPointer<ui::Screen> p(sc);
        click(sc, "TUT");
        s04Open = p && !p->closing();
        if (s04Open) click(sc, "cmdClose");
    });
    (new hm620::HM620S04(env.s))->runModal();
    EXPECT_EQ(tutorials, 1);
    EXPECT_TRUE(s04Open);
}

TEST_F(AttachTest, GoNearPastEveryNameOpensTheBrowseAtTheEnd) {
    // 85 genera in all, enough for the first row to scroll out of view. The numbers run from 100
    // to 179, all of three digits, so order by name is order by number.
    for (int i = 0; i < 80; ++i) env.genus("Genus" + std::to_string(100 + i), "");
    // Each starts with the value that fails, so the test also fails when the browse never opens.
    bool firstVisible = true, lastVisible = false;
    int marked = -2;
    auto look = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* browse = qobject_cast<ui::BrowseWindow*>(w);
            if (!browse || !w->isVisible()) continue;
            QTableView* grid = browse->grid();
            const QRect view = grid->viewport()->rect();
            const int rows = grid->model()->rowCount();
            // The first row may not show even in part, while the last one must be completely in
            // view.
            firstVisible = view.intersects(grid->visualRect(grid->model()->index(0, 0)));
            lastVisible = view.contains(grid->visualRect(grid->model()->index(rows - 1, 0)));
            const QModelIndex at = grid->currentIndex();
            marked = at.isValid() && grid->selectionModel()->isRowSelected(at.row(), {}) ? at.row() : -1;
            browse->accept();
        }
    };
    env.driver.onShown("HM620S04", [&](ui::Screen* sc, int) {
        type(sc, "txtSearch", "Zzzz");
        // Queued before the click, which does not return until the browse is closed.
        QTimer::singleShot(0, look);
        click(sc, "GoNear");
        // Nothing was chosen, so the search screen is still open and has to be closed here.
        click(sc, "cmdClose");
    });
    (new hm620::HM620S04(env.s))->runModal();
    EXPECT_FALSE(firstVisible);
    EXPECT_TRUE(lastVisible);
    EXPECT_EQ(marked, -1);
    EXPECT_TRUE(env.texts().empty());
}

TEST_F(AttachTest, GoNearTable) {
    struct Case {
        const char* what;
        QString typed;
        int moveTo;          // row chosen in the browse, -1 to leave it where it opened
        int openedOn;        // row the browse opened on, -1 at the end
        const char* s05For;  // genus the attach screen opened for; null: none
    };
    // The rows by name are Abies 0, acanthus 1, Acer 2, Aesculus 3, Betula 4. "acz" comes after
    // Acer and before Aesculus, so the browse opens on row 3. "zz" is beyond Betula: no row is
    // chosen and no attach screen follows.
    const std::vector<Case> cases = {
        {"a text that matches none opens at the name that follows", "acz", -1, 3, "Aesculus"},
        {"an exact beginning", "ace", -1, 2, "Acer"},
        {"another row chosen in the browse", "ab", 4, 0, "Betula"},
        {"beyond the last genus nothing is chosen", "zz", -1, -1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.dialogs->clear();
        std::string s05For;
        bool s04Open = false;
        // A new robot for each case, since shown is only ever appended to.
        BrowseRobot robot;
        if (c.moveTo >= 0) robot.move = [&](QTableView* g) { g->setCurrentIndex(g->model()->index(c.moveTo, 0)); };
        env.driver.onShown("HM620S05", [&](ui::Screen* sc, int) {
            s05For = ctl<QLineEdit>(sc, "txtGenus")->text().toStdString();
            click(sc, "cmdClose");
        });
        env.driver.onShown("HM620S04", [&](ui::Screen* sc, int) {
            QPointer<ui::Screen> p(sc);
            type(sc, "txtSearch", c.typed);
            robot.arm();
            click(sc, "GoNear");
            s04Open = p && !p->closing();
            if (s04Open) click(sc, "cmdClose");
        });
        (new hm620::HM620S04(env.s))->runModal();
        EXPECT_EQ(robot.shown, (QStringList{"Abies", "acanthus", "Acer", "Aesculus", "Betula"}));
        EXPECT_EQ(robot.openedOn, c.openedOn);
        EXPECT_EQ(s05For, c.s05For ? c.s05For : "");
        // The search screen closes once a genus has been passed on and stays open when none was
        // chosen.
        EXPECT_EQ(s04Open, c.s05For == nullptr);
    }
}

TEST_F(AttachTest, AssociateTable) {
    struct Case {
        const char* what;
        uint32_t AttachTest::*genus;
        QString typed;
        std::vector<rt::Answer> answers;
        std::vector<std::string> messages;
        std::string code;  // the genus's familycd afterwards
        std::vector<std::string> families;
        bool closed;
    };
    const std::vector<std::string> two = {"Pinaceae|1|U", "Sapindaceae|2|U"};
    const std::string saved = "Changes were saved\n\nFamily changes apply to ALL plants in this Genus";
    const std::string newQ = "\n\nThis is a NEW family name\n\nDo you wish to ADD this Family to your database?";
    // Names are looked up without regard to letter case and only as a whole: "PINACEAE" is an
    // existing family, "Pin" is a new one. The test for an unchanged name does regard case, so
    // "sapindaceae" is looked up and saved although the code stays "U  2". A new family gets the
    // number after the highest one, here 3.
    const std::vector<Case> cases = {
        {"blank", &AttachTest::acanthus, "  ", {}, {"New Family name cannot be blank"}, "", two, false},
        {"unchanged", &AttachTest::acer, "Sapindaceae", {}, {"Family has not been changed"}, "U  2", two, false},
        {"another case of the current family is looked up", &AttachTest::acer, "sapindaceae", {}, {saved}, "U  2",
         two, true},
        {"an existing family in another case", &AttachTest::acanthus, "PINACEAE", {}, {saved}, "U  1", two, true},
        {"a beginning of a name is a new name, No", &AttachTest::acanthus, "Pin", {rt::Answer::No},
         {"Family:- Pin" + newQ, "Changes were NOT saved\n\nOperation aborted"}, "", two, false},
        {"a new family, Yes", &AttachTest::acanthus, "Pin", {rt::Answer::Yes}, {"Family:- Pin" + newQ, saved},
         "U  3", {"Pinaceae|1|U", "Sapindaceae|2|U", "Pin|3|U"}, true},
        {"a code that names no family is replaced", &AttachTest::betula, "Pinaceae", {}, {saved}, "U  1", two, true},
        {"surrounding blanks are no part of the name", &AttachTest::acanthus, "  pinaceae ", {}, {saved}, "U  1", two,
         true},
        {"a new family is added without them", &AttachTest::acanthus, " Pin ", {rt::Answer::Yes},
         {"Family:- Pin" + newQ, saved}, "U  3", {"Pinaceae|1|U", "Sapindaceae|2|U", "Pin|3|U"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same tables.
        env.s.data.closeAll();
        // The session's work areas were closed first, so no open table stands behind the files
        // being removed.
        for (const char* t : {"families", "gendata"}) std::filesystem::remove(env.data() / (std::string(t) + ".dbf"));
        for (const char* t : {"families", "gendata"}) {
            // Index and memo files go as well, so that nothing of the old tables remains beside
            // the new ones. Removing a file that does not exist is no error here.
            std::filesystem::remove(env.data() / (std::string(t) + ".cdx"));
            std::filesystem::remove(env.data() / (std::string(t) + ".fpt"));
            plantdata::createTable(env.data(), plantdata::tableDef(t));
        }
        // Stores the same rows in the same order and opens the tables again. The members then hold
        // the record numbers of this case.
        SetUp();
        env.dialogs->clear();
        for (auto a : c.answers) env.dialogs->answer(a);
        bool closed = false;
        env.driver.onShown("HM620S05", [&](ui::Screen* sc, int) {
            QPointer<ui::Screen> p(sc);
            type(sc, "txtNewFamily", c.typed);
            click(sc, "Change");
            closed = !p || p->closing();
            // A refused change leaves the screen open, and runModal would not return without this.
            if (!closed) click(sc, "cmdClose");
        });
        // The attach screen takes its genus from the current record of gendata, so the record has
        // to be set before the screen is made.
        env.s.data.area("gendata").go(this->*c.genus);
        (new hm620::HM620S05(env.s))->runModal();
        EXPECT_EQ(env.texts(), c.messages);
        EXPECT_EQ(env.families(), c.families);
        EXPECT_EQ(closed, c.closed);
        // Read through a table opened for the check, not through the session's work area.
        auto g = xb::DbfTable::open(env.data(), "gendata");
        EXPECT_EQ(xb::rtrim(g->get(this->*c.genus, g->requireField("familycd")).text), c.code);
        // Checked only after success, when the program variable has to follow the saved code.
        if (c.closed) { EXPECT_EQ(env.s.vars.text("familycd"), c.code); }
    }
}

// Another user adds the new family at the very moment this one adds it (after the question): the
// genus takes that family, and no second family of the name is made.
TEST(Attach, ANewFamilyAnotherUserAddsMeanwhileIsTaken) {
    Env env;
    env.family("Pinaceae", 1);
    const uint32_t acanthus = env.genus("acanthus", "");
    // Number 7 tells the two outcomes apart: this user's own new family would have been given 2,
    // so "U  7" can only come from the other user's record.
    LockingUser other(env.data(), "families", {{"FAMILY", S("Acanthaceae")}, {"FAMNO", N(7)}, {"UCODE", S("U")}});
    openProgramTables(env);
    env.dialogs->answer(rt::Answer::Yes);
    env.driver.onShown("HM620S05", [&](ui::Screen* sc, int) {
        type(sc, "txtNewFamily", "acanthaceae");
        // Started after the typing and directly before Change, so that the other user's row comes
        // in while this add is under way.
        other.start();
        click(sc, "Change");
    });
    env.s.data.area("gendata").go(acanthus);
    (new hm620::HM620S05(env.s))->runModal();
    EXPECT_EQ(other.join(), 0);
    // The other user's spelling stands although this user typed small letters, and there is one
    // record of the name, not two.
    EXPECT_EQ(env.families(), (std::vector<std::string>{"Pinaceae|1|U", "Acanthaceae|7|U"}));
    auto g = xb::DbfTable::open(env.data(), "gendata");
    EXPECT_EQ(xb::rtrim(g->get(acanthus, g->requireField("familycd")).text), "U  7");
    // Only the last message is compared, because the question about the new family comes before
    // it.
    EXPECT_EQ(env.texts().back(), "Changes were saved\n\nFamily changes apply to ALL plants in this Genus");
    expectChecked(env.data(), "families");
}

// Each run of the screen records five texts: current family, message, match, the name after a
// click on the match, and the match for a text that fits nothing.
TEST_F(AttachTest, InitShowsTheGenusFamilyAndTheMatchBoxFillsTheName) {
    std::vector<std::string> seen;
    env.driver.onShown("HM620S05", [&](ui::Screen* sc, int) {
        seen.push_back(ctl<QLineEdit>(sc, "txtCurrent")->text().toStdString());
        seen.push_back(ctl<QLabel>(sc, "lblMessage")->text().toStdString());
        type(sc, "txtNewFamily", "sap");
        seen.push_back(ctl<QLineEdit>(sc, "txtMatch")->text().toStdString());
        clickBox(ctl<QLineEdit>(sc, "txtMatch"));
        seen.push_back(ctl<QLineEdit>(sc, "txtNewFamily")->text().toStdString());
        type(sc, "txtNewFamily", "x");
        seen.push_back(ctl<QLineEdit>(sc, "txtMatch")->text().toStdString());
        click(sc, "cmdClose");
    });
    // Betula comes first, with a code that names no family, then acanthus with a blank code. The
    // expected list depends on this order.
    for (uint32_t AttachTest::*g : {&AttachTest::betula, &AttachTest::acanthus}) {
        env.s.data.area("gendata").go(this->*g);
        (new hm620::HM620S05(env.s))->runModal();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Not found in FAMILIES", "This Genus belongs to a NON EXISTENT Family",
                                              "Sapindaceae", "Sapindaceae", "", "", "Adding a Genus to a Family",
                                              "Sapindaceae", "Sapindaceae", ""}));
}

}  // namespace
