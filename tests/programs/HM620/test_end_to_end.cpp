// HM620 from the host's menu over the demo database: the menu starts the program module from the
// programs folder, a family is added and a genus attached to it, the program closes; the tables pass
// `xbtool check` and read back through the independent reader. Also the genus notes' bytes through
// the genera screen to the memo file and back.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>

#include "common/hostcontract.h"
#include "common/menu.h"
#include "common/months.h"
#include "common/systables.h"
#include "common/tutorials.h"
#include "hm620_support.h"
#include "plantdata/demo.h"
#include "programs/HM620/HM620S01.h"
#include "ui/report.h"

using namespace hm620test;

namespace {

TEST(EndToEnd, MenuStartsHM620OnTheDemoDatabase) {
    HostWorld w;
    rt::Session& s = w.s;
    ui::ScriptedDialogs* dialogs = w.dialogs;
    const fs::path data = w.data;

    // A genus of the demo flora and the highest family number in use.
    std::string genus;
    double highest = 0;
    {
        auto g = xb::DbfTable::open(data, "gendata");
        genus = xb::rtrim(g->get(1, g->requireField("genus")).text);
        auto f = xb::DbfTable::open(data, "families");
        for (uint32_t r = 1; r <= f->recordCount(); ++r)
            if (!f->isDeleted(r)) highest = std::max(highest, f->get(r, f->requireField("famno")).asNumber());
    }
    ASSERT_FALSE(genus.empty());

    QAction* hm620 = w.menuBar("Plant Family Names - HM620");
    ASSERT_NE(hm620, nullptr);

    uitest::Driver driver;
    QStringList generaShown;
    bool listSeen = false;
    driver.onShown("HM620S02", [&](ui::Screen* sc, int) {
        type(sc, "family", "Testaceae");
        click(sc, "ADD");
        click(sc, "cmdClose");
    });
    driver.onShown("HM620S04", [&](ui::Screen* sc, int) {
        type(sc, "txtSearch", QString::fromStdString(genus));
        clickBox(ctl<QLineEdit>(sc, "txtMatch"));
    });
    driver.onShown("HM620S05", [&](ui::Screen* sc, int) {
        EXPECT_EQ(ctl<QLineEdit>(sc, "txtNewFamily")->text(), "Testaceae");
        click(sc, "Change");
    });
    driver.onShown("HM620S03", [&](ui::Screen* sc, int) {
        click(sc, "ADDgenus");
        generaShown = rows(sc, "GENSx");
        click(sc, "cmdClose");
    });
    driver.onShown("HM620S01", [&](ui::Screen* sc, int) {
        listSeen = true;
        EXPECT_TRUE(sc->windowTitle().endsWith("   Prog.Version:-  2"));
        click(sc, "ADDnew");
        const int row = rows(sc, "BMindx").indexOf("Testaceae") + 1;
        ASSERT_GT(row, 0);
        doubleClickRow(sc, "BMindx", row);
        click(sc, "cmdClose");
    });
    hm620->trigger();

    EXPECT_TRUE(listSeen);
    EXPECT_EQ(generaShown, QStringList{QString::fromStdString(genus)});
    // The first-use notice of the list screen may come first; then the one confirmation.
    ASSERT_FALSE(dialogs->texts().empty());
    EXPECT_EQ(dialogs->texts().back(), "Changes were saved\n\nFamily changes apply to ALL plants in this Genus");
    EXPECT_LE(dialogs->texts().size(), 2u);
    // The program has ended: its tables closed, its variables released.
    EXPECT_TRUE(s.data.aliases().empty());
    EXPECT_FALSE(s.vars.exists("BM"));
    EXPECT_EQ(s.handlerName(), "errtrapa");

    for (const char* t : {"families", "gendata"}) {
        std::string out;
        EXPECT_EQ(xbtoolCheck(data / (std::string(t) + ".dbf"), &out), 0) << out;
    }
    const std::string code = "U" + plantdata::strN(highest + 1, 3);
    const auto fams = readBack(data, "families", {"family", "famno", "ucode"});
    EXPECT_EQ(fams.back(), "Testaceae|" + std::to_string(static_cast<int>(highest + 1)) + "|U");
    const auto gens = readBack(data, "gendata", {"genus", "familycd"});
    EXPECT_EQ(gens.front(), genus + "|" + code);
}

// The demo's tutorial from the host's Help menu through the screens it names: the list, a family's
// profile, the family's genera; each screen's Tutorial button shows its step, and the steps are
// marked done in the steps table as the user moves on.
TEST(EndToEnd, TheDemoTutorialFromTheHelpMenuThroughHM620sScreens) {
    HostWorld w;
    rt::Session& s = w.s;
    rt::addTutorialBar(s, w.bar.get());
    QAction* tutorials = w.menuBar("Tutorials");
    ASSERT_NE(tutorials, nullptr);
    w.dialogs->menuBar(1);
    tutorials->trigger();
    ASSERT_TRUE(s.vars.logical("tutison"));
    EXPECT_EQ(s.vars.number("tutorno"), 1);
    EXPECT_EQ(s.vars.text("tutorde"), "Plant families and their genera");

    struct Shown {
        std::string screen, name, step, text;
    };
    std::vector<Shown> shown;
    std::string caller;
    uitest::Driver driver;
    driver.onShown("HMT01S01", [&](ui::Screen* t, int) {
        shown.push_back({caller, ctl<QLineEdit>(t, "txtTutorName")->text().toStdString(),
                         ctl<QLineEdit>(t, "txtStepNo")->text().trimmed().toStdString(),
                         ctl<QPlainTextEdit>(t, "edtStepText")->toPlainText().toStdString()});
        click(t, "cmdClose");
    });
    auto tutorial = [&](ui::Screen* sc) {
        EXPECT_TRUE(ctl<QAbstractButton>(sc, "TUT")->isVisible()) << sc->objectName().toStdString();
        caller = sc->objectName().toStdString();
        click(sc, "TUT");
    };
    driver.onShown("HM620S02", [&](ui::Screen* sc, int) {
        tutorial(sc);
        click(sc, "cmdClose");
    });
    driver.onShown("HM620S03", [&](ui::Screen* sc, int) {
        tutorial(sc);
        click(sc, "cmdClose");
    });
    driver.onShown("HM620S01", [&](ui::Screen* sc, int) {
        tutorial(sc);
        click(sc, "EDITfamily");
        doubleClickRow(sc, "BMindx", 1);
        click(sc, "cmdClose");
    });
    w.menuBar("Plant Family Names - HM620")->trigger();

    ASSERT_EQ(shown.size(), 3u);
    const char* screens[] = {"HM620S01", "HM620S02", "HM620S03"};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].screen, screens[i]);
        EXPECT_EQ(shown[i].name, "Tutorial Plant families and their genera");
        EXPECT_EQ(shown[i].step, std::to_string(i + 1));
        EXPECT_FALSE(shown[i].text.empty());
    }
    EXPECT_NE(shown[0].text.find("Edit"), std::string::npos);
    EXPECT_NE(shown[2].text.find("end of the tutorial"), std::string::npos);
    const auto texts = w.dialogs->texts();
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::string& t) { return t.rfind("A Tutorial has been primed", 0) == 0; }),
              texts.end());
    EXPECT_FALSE(s.vars.logical("tutison"));  // the program's end ends the tutorial
    EXPECT_EQ(readBack(w.sys, "tutorial", {"stepno", "donethis"}),
              (std::vector<std::string>{"1|True", "2|True", "3|True"}));
    std::string out;
    EXPECT_EQ(xbtoolCheck(w.sys / "tutorial.dbf", &out), 0) << out;
}

TEST(EndToEnd, GenusNotesKeepTheirBytesThroughTheGeneraScreen) {
    Env env;
    uitest::appendRow(env.sysDir.path(), "proglog", {{"PROGNAME", S("HM620")}, {"OKVERSION", N(6)}});
    // cp1252 notes: CR LF, a lone CR, a lone LF, tabs, trailing blanks, an e acute.
    const std::string notes = "Hardy\r\n\tto -20\xc2\xb0" "C  \rcaf\xc3\xa9 soil\nend  ";
    const std::string bytes = "Hardy\r\n\tto -20\xb0" "C  \rcaf\xe9 soil\nend  ";
    env.family("Pinaceae", 1, "U", "family notes\r\n");
    env.genus("Abies", "U  1", 1, notes);
    env.genus("Picea", "U  1", 2, "other\r");
    env.driver.onShown("HM100S09", [&](ui::Screen* ed, int n) {
        auto* info = ctl<QPlainTextEdit>(ed, "INFO");
        if (n == 1) {
            EXPECT_EQ(ctl<QLineEdit>(ed, "PLNAME")->text(), "Genus Name:- Abies");
            QTextCursor c(info->document());
            c.setPosition(2);
            c.insertText("!");
            c.deletePreviousChar();
            info->moveCursor(QTextCursor::End);
            info->insertPlainText(" \u00e9");
            click(ed, "CHANGE");
        } else {
            click(ed, "cmdClose");  // family notes: opened and closed without a change
        }
    });
    env.driver.onShown("HM620S03", [&](ui::Screen* sc, int) {
        selectRow(sc, "GENSx", 1);
        click(sc, "EdGenusNote");
        click(sc, "EdFamilyNote");
        click(sc, "cmdClose");
    });
    env.driver.onShown("HM620S01", [&](ui::Screen* sc, int) {
        doubleClickRow(sc, "BMindx", 1);
        click(sc, "cmdClose");
    });
    ui::runProgram<hm620::HM620S01>(env.s);
    EXPECT_EQ(readBack(env.data(), "gendata", {"genus", "genusrem"}),
              (std::vector<std::string>{"Abies|" + hex(bytes + " \xe9"), "Picea|" + hex("other\r")}));
    EXPECT_EQ(readBack(env.data(), "families", {"family", "famnotes"}),
              std::vector<std::string>{"Pinaceae|" + hex("family notes\r\n")});
}

// The editor's Close gestures pass down: a right-click ends the program, a turn of the mouse wheel
// goes back to the family list.
TEST(EndToEnd, EditorGesturesPassDownToTheList) {
    for (bool getout : {true, false}) {
        SCOPED_TRACE(getout ? "right-click" : "mouse wheel");
        Env env;
        uitest::appendRow(env.sysDir.path(), "proglog", {{"PROGNAME", S("HM620")}, {"OKVERSION", N(6)}});
        env.family("Pinaceae", 1);
        bool s03Closed = false, listStayed = false;
        env.driver.onShown("HM100S09", [&](ui::Screen* ed, int) {
            auto* close = ctl<QPushButton>(ed, "cmdClose");
            if (getout)
                uitest::rightClick(close);
            else
                uitest::wheelTurn(close);
        });
        env.driver.onShown("HM620S03", [&](ui::Screen* sc, int) {
            QPointer<ui::Screen> p(sc);
            click(sc, "EdFamilyNote");
            s03Closed = !p || p->closing();
        });
        env.driver.onShown("HM620S01", [&](ui::Screen* sc, int) {
            QPointer<ui::Screen> p(sc);
            doubleClickRow(sc, "BMindx", 1);
            listStayed = p && !p->closing();
            if (listStayed) {
                EXPECT_FALSE(env.s.vars.logical("goscreen1"));
                click(sc, "cmdClose");
            }
        });
        ui::runProgram<hm620::HM620S01>(env.s);
        EXPECT_TRUE(s03Closed);
        EXPECT_EQ(listStayed, !getout);
        EXPECT_FALSE(env.s.vars.logical("getoutprog"));  // never outlives the program
        EXPECT_TRUE(env.texts().empty());
    }
}

// A data folder whose tables are in code page 1250 (the first run can write one): a family named
// with letters cp1252 lacks is added, its notes are saved and printed (the report's file holds them),
// and the other language's month names that cp1252 lacks are built; nothing reaches the error log.
TEST(EndToEnd, HM620OnADataFolderInCodePage1250) {
    plantdata::DemoOptions cp1250;
    cp1250.codePage = 1250;
    HostWorld w(cp1250);
    rt::Session& s = w.s;
    s.vars.setLogical("puPrintPdf", true);
    const QString family = QString::fromUtf8("\u0141\u0105kowate"), notes = QString::fromUtf8("\u0141\u0105ka, \u015bwiat");

    uitest::Driver driver;
    driver.onShown("HM100S09", [&](ui::Screen* sc, int n) {
        if (n == 1) {
            ctl<QPlainTextEdit>(sc, "INFO")->setPlainText(notes);
            click(sc, "CHANGE");  // Save Changes
        } else {
            click(sc, "PrintInfo");
            click(sc, "cmdClose");
        }
    });
    driver.onShown("HM620S02", [&](ui::Screen* sc, int) {
        type(sc, "family", family);
        click(sc, "ADD");
        click(sc, "EdFamilyNote");  // the notes, saved
        click(sc, "EdFamilyNote");  // and printed
        click(sc, "cmdClose");
    });
    driver.onShown("HM620S01", [&](ui::Screen* sc, int) {
        click(sc, "ADDnew");
        EXPECT_TRUE(rows(sc, "BMindx").contains(family));
        click(sc, "cmdClose");
    });
    w.menuBar("Plant Family Names - HM620")->trigger();

    // On disk in cp1250, read by the independent reader.
    EXPECT_EQ(textsOf(w.data, "families", "family", "cp1250").back(), family.toStdString());
    EXPECT_EQ(textsOf(w.data, "families", "famnotes", "cp1250").back(), notes.toStdString());
    expectChecked(w.data, "families");
    const fs::path pdf = ui::reportPdfFile(s, "HM004R04");
    const std::string printed = testsupport::run({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}).out;
    EXPECT_NE(printed.find(notes.toStdString()), std::string::npos) << printed;
    EXPECT_NE(printed.find(family.toStdString()), std::string::npos) << printed;
    const auto texts = w.dialogs->texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The report has been written to the file:\n\n" + pdf.string()),
              texts.end());
    EXPECT_TRUE(readBack(w.sys, "errfile", {"errnum"}).empty());
    EXPECT_FALSE(s.ended);

    // January of the other language, given by a second handle on the system folder's messages.
    {
        auto m = xb::DbfTable::open(w.sys, "messages");
        EXPECT_EQ(m->codePage().number(), 1250);
        const int code = m->requireField("callcode"), other = m->requireField("omesage");
        for (uint32_t r = 1; r <= m->recordCount(); ++r)
            if (xb::rtrim(m->get(r, code).text) == "XR421S0134") m->put(r, {{other, S("Stycze\u0144")}});
    }
    s.vars.setLogical("PA_altlang", true);
    K6COMMON::makeMONTHS(s, 2027);
    xb::WorkArea& months = s.data.area("wfMonths");
    months.setOrder("MONTHNO");
    months.goTop();
    EXPECT_EQ(xb::rtrim(months.str("MONTHNAME")), "Stycze\u0144");
}

}  // namespace
