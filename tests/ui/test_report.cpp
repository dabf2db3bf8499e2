// The report printing service: the layout as it reaches a PDF file (read back with pdftotext, the
// rule counted on the page rendered by pdftoppm), the PDF setting and the message naming the file,
// the printer dialog, and "Printer is not ready" when there is no printer.
#include <gtest/gtest.h>

#include <QPrinterInfo>
#include <fstream>

#include "common/errors.h"
#include "support/pdf.h"
#include "ui/report.h"
#include "uitest_support.h"

namespace {

using namespace uitest;
using namespace testsupport;
namespace fs = std::filesystem;

struct ReportTest : ::testing::Test {
    Env env;
    fs::path folder;
    void SetUp() override {
        folder = env.dataDir.path() / "reports";
        env.s.vars.setLogical("puPrintPdf", true);
        env.s.vars.setText("pureportdir", folder.string());
        HMPROCS::installErrtrapa(env.s);
    }
};

TEST_F(ReportTest, LayoutReachesThePdfWithOneRuleAfterTheSubtitles) {
    const std::string longLine =
        "A long line of notes that goes on well past the width of one printed line so that the layout has to "
        "wrap it at a word boundary and carry the rest of it to the line below without losing a word";
    ui::Report r;
    r.name = "HM004R04";
    r.title = "Rosaceae";
    r.subtitles = {"Family Notes", "Colour: Pink"};
    r.body = "First line\r\n\r\nThird line after a blank one\rFourth\n" + longLine + "\r\nLast line";
    const fs::path pdf = ui::printReport(env.s, r, ui::PrintWay::DefaultPrinter);
    ASSERT_EQ(pdf, folder / "HM004R04.pdf");
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(env.dialogs->texts(), std::vector<std::string>{"The report has been written to the file:\n\n" +
                                                              pdf.string()});
    EXPECT_EQ(env.dialogs->messages()[0].title, "Print");

    const auto lines = pdfLines(pdf);
    const auto text = pdfTextLines(lines);
    ASSERT_GE(text.size(), 8u);
    EXPECT_EQ(text[0], "Rosaceae");
    EXPECT_EQ(text[1], "Family Notes");
    EXPECT_EQ(text[2], "Colour: Pink");
    EXPECT_EQ(text[3], "First line");
    EXPECT_EQ(text[4], "Third line after a blank one");
    EXPECT_EQ(text[5], "Fourth");
    EXPECT_EQ(text.back(), "Last line");
    // The long line wraps over more than one line and keeps every word in order.
    std::string joined;
    for (size_t i = 6; i + 1 < text.size(); ++i) joined += (joined.empty() ? "" : " ") + text[i];
    EXPECT_GT(text.size() - 7, 1u);
    EXPECT_EQ(joined, longLine);
    // The blank line of the notes is kept: one empty line between the first and the third.
    const auto first = std::find(lines.begin(), lines.end(), "First line");
    ASSERT_NE(first, lines.end());
    EXPECT_TRUE((first + 1)->empty());
    EXPECT_EQ(*(first + 2), "Third line after a blank one");
    EXPECT_EQ(rulesOnFirstPage(pdf), 1);
}

TEST_F(ReportTest, LongTextsAndListsGoOnToFurtherPages) {
    ui::Report r;
    r.name = "HM018R01";
    r.title = "Plant Types";
    for (int i = 1; i <= 150; ++i) r.lines.push_back("Type " + std::to_string(i));
    const fs::path pdf = ui::printReport(env.s, r, ui::PrintWay::PrinterDialog);  // the setting wins
    const auto text = pdfTextLines(pdfLines(pdf));
    ASSERT_EQ(text.size(), 151u);
    EXPECT_EQ(text[1], "Type 1");
    EXPECT_EQ(text.back(), "Type 150");
    const std::string all = run({"/usr/bin/pdftotext", pdf.string(), "-"}).out;
    EXPECT_GE(std::count(all.begin(), all.end(), '\f'), 3);  // at least three pages
    EXPECT_EQ(rulesOnFirstPage(pdf), 1);
}

TEST_F(ReportTest, WithoutThePdfSettingTheDialogOrThePrinterDecides) {
    env.s.vars.setLogical("puPrintPdf", false);
    ui::Report r;
    r.name = "HM000R01";
    r.title = "Help Content for screen:-HM620S01";
    r.body = "Text";
    // The printer dialog cancelled: nothing is printed and nothing said.
    env.dialogs->answer(rt::Answer::Cancel);
    EXPECT_TRUE(ui::printReport(env.s, r, ui::PrintWay::PrinterDialog).empty());
    ASSERT_EQ(env.dialogs->records().size(), 1u);
    EXPECT_EQ(env.dialogs->records()[0].kind, ui::ScriptedDialogs::Kind::PrinterDialog);
    EXPECT_EQ(env.dialogs->records()[0].spec.title, "HM000R01");
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    // No printer at all: error 125 through the handler, which lets the program go on; no file.
    for (ui::PrintWay way : {ui::PrintWay::DefaultPrinter, ui::PrintWay::PrinterDialog}) {
        env.dialogs->clear();
        if (way == ui::PrintWay::PrinterDialog) env.dialogs->answer(rt::Answer::Ok);
        EXPECT_TRUE(ui::printReport(env.s, r, way).empty());
        EXPECT_EQ(env.dialogs->texts(), std::vector<std::string>{"Printer is not ready"});
        EXPECT_FALSE(env.s.ended);
    }
    EXPECT_FALSE(fs::exists(folder));
}

TEST_F(ReportTest, APdfFileThatCannotBeWrittenIsAPrinterNotReady) {
    std::ofstream(env.dataDir.path() / "plain") << "a file, not a folder";
    env.s.vars.setText("pureportdir", (env.dataDir.path() / "plain" / "reports").string());
    ui::Report r;
    r.name = "HM004R04";
    r.title = "T";
    EXPECT_TRUE(ui::printReport(env.s, r, ui::PrintWay::DefaultPrinter).empty());
    EXPECT_EQ(env.dialogs->texts(), std::vector<std::string>{"Printer is not ready"});
    EXPECT_FALSE(env.s.ended);
}

}  // namespace
