// HM618S01: the list of plant types (row texts, keys, order, placeholder), Edit and double-click,
// the selection after a delete, the program variables around a run, and the printed list read back
// from its PDF.
#include "hm618_support.h"
#include "support/pdf.h"

#include <QApplication>
#include <regex>

using namespace hm618test;

namespace {

// The BM array behind the list holds the row text in column 1 and the record number in column 2.
// The types are added out of name order, so a list in record order would fail.
TEST(TypeList, RowsByNameWithPaddedCodesAndRecordNumbers) {
    Env env;
    env.type("TREE", "Trees");
    const uint32_t shrub = env.type("SHRUB", "Shrubs", true);
    const uint32_t gone = env.type("AAA", "Aardvark plants");
    // The deleted row keeps its place in the table, so the types added after it get record numbers
    // 4 and 5, and the keys do not match list positions.
    env.deleteRecord("plantgrp", gone);
    const uint32_t bulb = env.type("ZBULB", "Bulbs");
    const uint32_t lower = env.type("alp", "alpines");
    auto* list = env.openList();
    const rt::VarArray& bm = env.s.vars.array("BM");
    struct Row {
        std::string text;
        double key;
    };
    // By name as stored: capitals before small letters, whatever the codes.
    const std::vector<Row> want = {{"ZBULB      Bulbs               ", double(bulb)},
                                   {"SHRUB      Shrubs              ", double(shrub)},
                                   {"TREE       Trees               ", 1},
                                   {"alp        alpines             ", double(lower)}};
    // The loop below indexes the expected rows by this count, so a mismatch has to stop the test.
    // BM counts from 1, the vector from 0.
    ASSERT_EQ(bm.rows, static_cast<int>(want.size()));
    for (int r = 1; r <= bm.rows; ++r) {
        EXPECT_EQ(bm.at(r, 1).asText(), want[static_cast<size_t>(r - 1)].text) << r;
        EXPECT_EQ(bm.at(r, 2).asNumber(), want[static_cast<size_t>(r - 1)].key) << r;
    }
    // The list shows the text without the trailing blanks that the array keeps.
    EXPECT_EQ(rows(list, "BMindx").first(), "ZBULB      Bulbs");
    EXPECT_EQ(ctl<QListWidget>(list, "BMindx")->currentRow(), 0);
    EXPECT_TRUE(list->windowTitle().startsWith("HM618S01 - Plant Types"));
    list->close();
}

// The placeholder is a row that can be selected, so Edit and double-click must recognise it and do
// nothing, without a message.
TEST(TypeList, EmptyTableShowsNoneAndEditOpensNothing) {
    Env env;
    int opened = 0;
    env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
        ++opened;
        // Should the screen open after all, it is closed at once, so the test fails on the count
        // and is not left waiting.
        sc->close();
    });
    auto* list = env.openList();
    const rt::VarArray& bm = env.s.vars.array("BM");
    ASSERT_EQ(bm.rows, 1);
    EXPECT_EQ(bm.at(1, 1).asText(), "None");
    EXPECT_EQ(bm.at(1, 2).asNumber(), 9999999);
    selectRow(list, "BMindx", 1);
    click(list, "cmdEdit");
    doubleClickRow(list, "BMindx", 1);
    // Lets events still queued by the clicks run, so that a screen opened late would be counted
    // too.
    QApplication::processEvents();
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(env.texts().empty());
    list->close();
}

// The work screen is visited twice, and n tells the visits apart: first TREE is deleted, then Edit
// without a new selection must open ANN.
TEST(TypeList, DeletingTheLastRowSelectsTheFirstAndTheProgramCleansUp) {
    Env env;
    env.type("ANN", "Annuals");
    env.type("TREE", "Trees");
    env.driver.onShown("HM618S02", [&](ui::Screen* sc, int n) {
        if (n == 1) {
            EXPECT_EQ(ctl<QLineEdit>(sc, "group")->text(), "TREE");
            click(sc, "DELETE");  // no plant carries it: no question
        } else {
            EXPECT_EQ(ctl<QLineEdit>(sc, "group")->text(), "ANN");
            click(sc, "cmdClose");
        }
    });
    auto* list = env.openList();
    EXPECT_TRUE(env.s.vars.exists("dbversion"));
    // Row 2 is TREE, as Annuals sorts before Trees. Once it is deleted there is no row 2, and the
    // selection falls back to the first row.
    doubleClickRow(list, "BMindx", 2);
    EXPECT_EQ(rows(list, "BMindx"), QStringList{"ANN        Annuals"});
    EXPECT_EQ(ctl<QListWidget>(list, "BMindx")->currentRow(), 0);
    click(list, "cmdEdit");
    EXPECT_EQ(env.types(), std::vector<std::string>{"ANN|Annuals|False"});
    click(list, "cmdClose");
    // Lets the events left by the close run before the clean-up is checked.
    QApplication::processEvents();
    for (const char* v : {"dbversion", "bm", "adding", "callcode"}) EXPECT_FALSE(env.s.vars.exists(v)) << v;
    // Unlike the variables above, initno and initchar are still there after the run, and they must
    // hold these values.
    EXPECT_EQ(env.s.vars.number("initno"), 9999999);
    EXPECT_EQ(env.s.vars.text("initchar"), std::string(18, 'x'));
    EXPECT_TRUE(env.s.data.aliases().empty());
}

// The text lines of a printed PDF, runs of blanks made one.
std::vector<std::string> printed(const fs::path& pdf) {
    // Column padding in the print is reduced to single blanks, so the tests compare words and line
    // order, not spacing.
    std::vector<std::string> out;
    for (const std::string& l : testsupport::pdfTextLines(testsupport::pdfLines(pdf)))
        out.push_back(std::regex_replace(l, std::regex(" +"), " "));
    return out;
}

TEST(TypeList, PrintedListReadBackFromItsPdf) {
    Env env;
    env.s.vars.setLogical("puPrintPdf", true);
    const fs::path pdf = env.sysDir.path() / "HM018R01.pdf";
    auto* list = env.openList();
    click(list, "PrintList");
    EXPECT_EQ(printed(pdf), (std::vector<std::string>{"Plant Types", "None"}));
    EXPECT_EQ(env.texts(), std::vector<std::string>{"The report has been written to the file:\n\n" + pdf.string()});
    list->close();

    // Added while no list is open; the list opened next has them from the start, whereas Climbers
    // arrives through its ADDnew button.
    env.type("TREE", "Trees");
    env.type("ANN", "Annuals");
    list = env.openList();
    env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
        type(sc, "groupname", "Climbers");
        type(sc, "group", "CLIMB");
        click(sc, "ADD");
    });
    click(list, "ADDnew");
    // Both prints go to the same file. Without removing it, a second print that failed could be
    // mistaken for the first one's output.
    fs::remove(pdf);
    click(list, "PrintList");
    // One line per type in list order (by name), the new type in its place.
    EXPECT_EQ(printed(pdf), (std::vector<std::string>{"Plant Types", "ANN Annuals", "CLIMB Climbers", "TREE Trees"}));
    list->close();
}

// The rows are code, six blanks and name: printed in a fixed-pitch font, the names begin at one place
// whatever the width of the letters of the codes before them.
TEST(TypeList, PrintedNamesLineUp) {
    Env env;
    env.s.vars.setLogical("puPrintPdf", true);
    const fs::path pdf = env.sysDir.path() / "HM018R01.pdf";
    env.type("WWWWW", "Annuals");
    env.type("iiiii", "Bulbs");
    env.type("I", "Climbers");
    auto* list = env.openList();
    click(list, "PrintList");
    list->close();
    std::map<std::string, double> left;
    for (const auto& w : testsupport::pdfWords(pdf)) left[w.text] = w.left;
    ASSERT_TRUE(left.count("Annuals") && left.count("Bulbs") && left.count("Climbers"));
    EXPECT_NEAR(left["Bulbs"], left["Annuals"], 0.5);
    EXPECT_NEAR(left["Climbers"], left["Annuals"], 0.5);
}

}  // namespace
