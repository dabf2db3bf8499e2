// HM618 from the host's menu over the demo database: the menu starts the program module from the
// programs folder, its list screen lives modelessly in the host's event loop; a type's plants are
// shown by genus, its code is changed (plants and species follow), the list is printed, and the
// program closes. The tables pass `xbtool check`.
#include <QElapsedTimer>
#include <QEventLoop>

#include "hm618_support.h"
#include "ui/report.h"

using namespace hm618test;

namespace {

TEST(EndToEnd, MenuStartsHM618OnTheDemoDatabase) {
    HostWorld w;
    w.s.vars.setLogical("puPrintPdf", true);
    QAction* bar = w.menuBar("Plant Types - HM618");
    ASSERT_NE(bar, nullptr);

    // The ferns of the demo database, as stored.
    auto count = [&](const char* table, const std::string& code) {
        auto t = xb::DbfTable::open(w.data, table);
        const int f = t->requireField("group");
        size_t n = 0;
        for (uint32_t r = 1; r <= t->recordCount(); ++r)
            if (!t->isDeleted(r) && xb::rtrim(t->get(r, f).text) == code) ++n;
        return n;
    };
    const size_t ferns = count("plants", "FERN"), fernSpecies = count("specdata", "FERN");
    ASSERT_GT(ferns, 0u);

    QPointer<ui::Screen> list;
    bool seen = false;
    QStringList byGenus;
    QString nop;
    w.dialogs->answer(rt::Answer::Yes);
    uitest::Driver driver;
    driver.onShown("HM618S03", [&](ui::Screen* sc, int) {
        byGenus = rows(sc, "PLTSx");
        click(sc, "cmdClose");
    });
    driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
        nop = ctl<QLineEdit>(sc, "NOP")->text();
        click(sc, "NOPshow");
        type(sc, "group", "FERNS");
        click(sc, "CHANGE");
    });
    driver.onShown("HM618S01", [&](ui::Screen* sc, int) {
        list = sc;
        seen = true;
        EXPECT_TRUE(sc->windowTitle().endsWith("   Prog.Version:-  2"));
        const int row = rows(sc, "BMindx").indexOf("FERN       Ferns") + 1;
        ASSERT_GT(row, 0) << rows(sc, "BMindx").join("\n").toStdString();
        doubleClickRow(sc, "BMindx", row);
        EXPECT_EQ(rows(sc, "BMindx").at(row - 1), "FERNS      Ferns");
        click(sc, "PrintList");
        click(sc, "cmdClose");
    });
    bar->trigger();
    // The entry returned at once; the list screen lives in the event loop until it closes.
    QElapsedTimer clock;
    clock.start();
    auto open = [&] { return !seen || (list && list->isVisible()); };
    while (open() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(open());

    EXPECT_EQ(nop.toStdString(), std::to_string(ferns));
    int total = 0;
    for (const QString& l : byGenus) total += l.left(10).trimmed().toInt();
    EXPECT_EQ(total, static_cast<int>(ferns));
    // The first-use notice of the list screen may come first; then the one question and the file
    // the list was printed to.
    const fs::path pdf = ui::reportPdfFile(w.s, "HM018R01");
    auto texts = w.dialogs->texts();
    if (texts.size() == 3) texts.erase(texts.begin());
    EXPECT_EQ(texts, (std::vector<std::string>{"There are " + std::to_string(ferns) +
                                                   " plants to be changed\n\nAre you sure you wish to change this record ?",
                                               "The report has been written to the file:\n\n" + pdf.string()}));
    EXPECT_EQ(count("plants", "FERNS"), ferns);
    EXPECT_EQ(count("plants", "FERN"), 0u);
    EXPECT_EQ(count("specdata", "FERNS"), fernSpecies);
    EXPECT_TRUE(fs::exists(pdf));
    // The program has ended: its tables closed, its variables released.
    EXPECT_TRUE(w.s.data.aliases().empty());
    EXPECT_FALSE(w.s.vars.exists("dbversion"));
    for (const char* t : {"plants", "specdata", "plantgrp"}) {
        std::string out;
        EXPECT_EQ(xbtoolCheck(w.data / (std::string(t) + ".dbf"), &out), 0) << t << "\n" << out;
    }
}

// A data folder in code page 1250: a plant type named with letters cp1252 lacks is added, renamed
// and printed (the report's file holds the name); nothing reaches the error log.
TEST(EndToEnd, HM618OnADataFolderInCodePage1250) {
    plantdata::DemoOptions cp1250;
    cp1250.codePage = 1250;
    HostWorld w(cp1250);
    w.s.vars.setLogical("puPrintPdf", true);
    const QString added = QString::fromUtf8("\u0141\u0105kowe"), renamed = QString::fromUtf8("Ro\u015bliny \u0142\u0105k");
    QPointer<ui::Screen> list;
    bool seen = false;
    uitest::Driver driver;
    driver.onShown("HM618S02", [&](ui::Screen* sc, int n) {
        if (n == 1) {
            type(sc, "group", "LAKA");
            type(sc, "groupname", added);
            click(sc, "ADD");
        } else {
            type(sc, "groupname", renamed);
            click(sc, "CHANGE");
        }
        if (sc->isVisible()) sc->close();  // refused: the checks below tell
    });
    QStringList afterAdd, afterChange;
    driver.onShown("HM618S01", [&](ui::Screen* sc, int) {
        list = sc;
        seen = true;
        click(sc, "ADDnew");
        afterAdd = rows(sc, "BMindx");
        doubleClickRow(sc, "BMindx", afterAdd.indexOf(QString("LAKA").leftJustified(11) + added) + 1);
        afterChange = rows(sc, "BMindx");
        click(sc, "PrintList");
        click(sc, "cmdClose");
    });
    w.menuBar("Plant Types - HM618")->trigger();
    QElapsedTimer clock;
    clock.start();
    auto open = [&] { return !seen || (list && list->isVisible()); };
    while (open() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(open());
    EXPECT_TRUE(afterAdd.contains(QString("LAKA").leftJustified(11) + added)) << afterAdd.join("\n").toStdString();
    EXPECT_TRUE(afterChange.contains(QString("LAKA").leftJustified(11) + renamed)) << afterChange.join("\n").toStdString();
    const auto names = textsOf(w.data, "plantgrp", "groupname", "cp1250");
    EXPECT_NE(std::find(names.begin(), names.end(), renamed.toStdString()), names.end());
    expectChecked(w.data, "plantgrp");
    const fs::path pdf = ui::reportPdfFile(w.s, "HM018R01");
    const std::string printed = testsupport::run({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}).out;
    EXPECT_NE(printed.find(renamed.toStdString()), std::string::npos) << printed;
    EXPECT_TRUE(readBack(w.sys, "errfile", {"errnum"}).empty());
    EXPECT_FALSE(w.s.ended);
}

}  // namespace
