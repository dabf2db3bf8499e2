// The family list and the genera list of HM620: order, the "None" rows and what the actions do
// with them, driven through the program's screens.
#include <QPlainTextEdit>

#include "hm620_support.h"
#include "programs/HM620/HM620S01.h"

using namespace hm620test;

namespace {

struct ListsTest : ::testing::Test {
    Env env;
    void SetUp() override {
        uitest::appendRow(env.sysDir.path(), "proglog", {{"PROGNAME", S("HM620")}, {"OKVERSION", N(6)}});
    }
    // Runs the program; ON_LIST works on the list screen, which is closed afterwards.
    void run(const std::function<void(ui::Screen*)>& onList) {
        // The handler is registered before the program starts because it does its work while
        // runProgram is still running. It acts on the first showing of the list (n is 1) and
        // returns at once on a later one, so ON_LIST runs no more than once.
        env.driver.onShown("HM620S01", [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            onList(sc);
            // ON_LIST may already have closed the screen itself; Close is clicked only when it has
            // not.
            if (!sc->closing()) click(sc, "cmdClose");
        });
        ui::runProgram<hm620::HM620S01>(env.s);
    }
};

TEST_F(ListsTest, FamiliesInNameOrderIgnoringCaseWithoutDeletedOnes) {
    env.family("rosaceae", 1);
    env.family("Aceraceae", 2);
    const uint32_t gone = env.family("Apiaceae", 3);
    env.family("Betulaceae", 4);
    env.deleteRecord("families", gone);
    QStringList shown;
    std::vector<std::pair<std::string, double>> bm;
    // The rows of BM are copied out while the list is open, since the array no longer exists once
    // run has returned. Rows and columns count from 1: column 1 holds the name, column 2 the
    // family's number.
    run([&](ui::Screen* sc) {
        shown = rows(sc, "BMindx");
        const rt::VarArray& a = env.s.vars.array("BM");
        for (int r = 1; r <= a.rows; ++r) bm.emplace_back(a.at(r, 1).asText(), a.at(r, 2).asNumber());
        EXPECT_EQ(static_cast<hm620::HM620S01*>(sc)->selectedRow(), 1);
    });
    EXPECT_EQ(shown, (QStringList{"Aceraceae", "Betulaceae", "rosaceae"}));
    ASSERT_EQ(bm.size(), 3u);
    // The 9 letters are followed by 21 blanks, 30 characters in all, while the list box shows the
    // name without them.
    EXPECT_EQ(bm[0].first, "Aceraceae" + std::string(21, ' '));  // as stored
    EXPECT_EQ(bm[0].second, 2);
    EXPECT_EQ(bm[2].second, 1);
    // The program's variables are gone afterwards; the markers stay.
    EXPECT_FALSE(env.s.vars.exists("BM"));
    EXPECT_FALSE(env.s.vars.exists("familycd"));
    EXPECT_EQ(env.s.vars.number("initno"), 9999999);
}

TEST_F(ListsTest, EmptyFamiliesShowNoneAndEditAndDoubleClickDoNothing) {
    bool childOpened = false;
    // Both handlers note that a child screen opened and close it at once, so a wrong opening shows
    // up in childOpened and does not leave the screen standing.
    env.driver.onShown("HM620S02", [&](ui::Screen* sc, int) { childOpened = true; sc->close(); });
    env.driver.onShown("HM620S03", [&](ui::Screen* sc, int) { childOpened = true; sc->close(); });
    QStringList shown;
    double key = 0;
    run([&](ui::Screen* sc) {
        shown = rows(sc, "BMindx");
        key = env.s.vars.array("BM").at(1, 2).asNumber();
        click(sc, "EDITfamily");
        doubleClickRow(sc, "BMindx", 1);
        // Nothing selected at all.
        ctl<QListWidget>(sc, "BMindx")->clearSelection();
        click(sc, "EDITfamily");
    });
    EXPECT_EQ(shown, QStringList{"None"});
    // The placeholder row carries this number in column 2, where a real row has its family number.
    EXPECT_EQ(key, 9999999);
    EXPECT_FALSE(childOpened);
    EXPECT_TRUE(env.texts().empty());
}

TEST_F(ListsTest, GeneraOfAFamilySortedCapitalsFirstAndNoneRowRefusals) {
    env.family("Pinaceae", 1);
    env.family("Betulaceae", 2);
    env.family("Empty", 3);
    // A genus names its family by a letter and the number right-aligned in three places: family 1
    // is "U  1", family 2 is "U  2" and family 11 is "U 11".
    env.genus("abies", "U  1");
    env.genus("Picea", "U  1");
    env.genus("Zelkova", "U  1");
    env.genus("Larix", "U 11");  // another family's code that begins alike
    env.genus("Betula", "U  2");
    QStringList pinaceae, empty;
    std::string heading;
    // The first showing is for Pinaceae and the second for Empty, in the order of the
    // double-clicks further down. Changing that order would swap what the two branches see.
    env.driver.onShown("HM620S03", [&](ui::Screen* sc, int n) {
        if (n == 1) {
            pinaceae = rows(sc, "GENSx");
            heading = ctl<QLineEdit>(sc, "txtFamily")->text().toStdString();
        } else {
            empty = rows(sc, "GENSx");
            click(sc, "EdGenusNote");
            click(sc, "FixRec");
            // The same two buttons again with nothing selected. The refusals differ from those for
            // the selected "None" row, so four messages are expected, in click order.
            ctl<QListWidget>(sc, "GENSx")->clearSelection();
            click(sc, "EdGenusNote");
            click(sc, "FixRec");
        }
        click(sc, "cmdClose");
    });
    run([&](ui::Screen* sc) {
        doubleClickRow(sc, "BMindx", 3);  // Pinaceae (Betulaceae, Empty, Pinaceae)
        doubleClickRow(sc, "BMindx", 2);  // Empty
    });
    EXPECT_EQ(pinaceae, (QStringList{"Picea", "Zelkova", "abies"}));
    EXPECT_EQ(heading, "Family:- Pinaceae");
    EXPECT_EQ(empty, QStringList{"None"});
    EXPECT_EQ(env.texts(), (std::vector<std::string>{"No Genera to edit", "No Genera to fix", "Select a Genus",
                                                     "Highlight a line to select a Genus"}));
    const auto msgs = env.dialogs->messages();
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[0].title, "Hint");
    EXPECT_EQ(msgs[1].title, "Warning");
    EXPECT_EQ(msgs[3].title, "Hint");
    EXPECT_EQ(msgs[0].icon, rt::Icon::Exclamation);
}

// The notes of the family and of a genus, edited from the genera list while another user works on
// the same tables: they are written only while their record stands as it was loaded; otherwise the
// notice and nothing written, and the genera list filled again (or, the family gone, the screen
// closed so that the family list is).
TEST(GeneraNotes, AreWrittenOnlyWhileTheirRecordStands) {
    enum Outcome { Written, Gone };
    struct Case {
        const char* what;
        const char* button;
        std::string table;
        std::vector<std::string> xbtool;  // what the other user does while the editor is open
        Outcome outcome;
        std::vector<std::string> families, genera;  // name|notes (hex) afterwards
        QStringList listed;                         // the genera list afterwards ("" when closed)
    };
    const std::string pine = "Pinaceae|" + hex("pine"), abies = "Abies|" + hex("fir"), picea = "Picea|";
    const std::vector<Case> cases = {
        {"a genus deleted", "EdGenusNote", "gendata", {"delete", "1"}, Gone, {pine}, {picea}, {"Picea"}},
        {"a genus renamed", "EdGenusNote", "gendata", {"replace", "1", "GENUS=Abiesa"}, Gone, {pine},
         {"Abiesa|" + hex("fir"), picea}, {"Abiesa", "Picea"}},
        {"only the genus's notes changed", "EdGenusNote", "gendata", {"replace", "1", "GENUSREM=theirs"}, Written,
         {pine}, {"Abies|" + hex("more fir"), picea}, {"Abies", "Picea"}},
        {"the family deleted", "EdFamilyNote", "families", {"delete", "1"}, Gone, {}, {abies, picea}, {}},
        {"the family renamed", "EdFamilyNote", "families", {"replace", "1", "FAMILY=Pinales"}, Gone,
         {"Pinales|" + hex("pine")}, {abies, picea}, {}},
        {"the family's notes written", "EdFamilyNote", "families", {}, Written, {"Pinaceae|" + hex("more pine")},
         {abies, picea}, {"Abies", "Picea"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Env env;
        uitest::appendRow(env.sysDir.path(), "proglog", {{"PROGNAME", S("HM620")}, {"OKVERSION", N(6)}});
        env.family("Pinaceae", 1, "U", "pine");
        env.genus("Abies", "U  1", 0, "fir");
        env.genus("Picea", "U  1");
        env.driver.onShown("HM100S09", [&](ui::Screen* ed, int) {
            if (!c.xbtool.empty()) otherUser(env.data(), c.table, c.xbtool);
            auto* info = ctl<QPlainTextEdit>(ed, "INFO");
            info->moveCursor(QTextCursor::Start);
            info->insertPlainText("more ");
            click(ed, "CHANGE");
        });
        QStringList listed;
        bool closed = false;
        env.driver.onShown("HM620S03", [&](ui::Screen* sc, int) {
            click(sc, c.button);
            closed = sc->closing();
            if (!closed) {
                listed = rows(sc, "GENSx");
                click(sc, "cmdClose");
            }
        });
        env.driver.onShown("HM620S01", [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            doubleClickRow(sc, "BMindx", 1);
            if (!sc->closing()) click(sc, "cmdClose");
        });
        ui::runProgram<hm620::HM620S01>(env.s);
        EXPECT_EQ(readBack(env.data(), "families", {"family", "famnotes"}), c.families);
        EXPECT_EQ(readBack(env.data(), "gendata", {"genus", "genusrem"}), c.genera);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(closed, c.outcome == Gone && c.table == "families");
        const auto waits = waitTexts(*env.dialogs);
        EXPECT_EQ(std::count(waits.begin(), waits.end(), "Original record NOT FOUND in " + c.table),
                  c.outcome == Gone ? 1 : 0);
        if (c.outcome == Gone) {
            // The record another user deleted keeps its notes as they were.
            auto t = xb::DbfTable::open(env.data(), c.table);
            const bool family = c.table == "families";
            EXPECT_EQ(t->get(1, t->requireField(family ? "famnotes" : "genusrem")).asText(), family ? "pine" : "fir");
        }
    }
}

}  // namespace
