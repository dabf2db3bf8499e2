// The menu bar from nodefile into a real Qt menu bar, choosing bars, starting program modules.
#include <fstream>

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "common/editfind.h"
#include "common/formlist.h"
#include "common/menu.h"
#include "common/tables.h"
#include "common/text.h"
#include "fixture.h"
#include "support/files.h"

namespace {

// One record of nodefile. A row with a pad name starts a new pad, and the rows after it with an
// empty one are its bars; seq gives their order. line asks for a separator after the bar.
struct NodeRow {
    int seq;
    const char* pad;
    const char* text;
    const char* prog;
    bool line;
};

// Builds the menu into a real QMainWindow and works it by triggering its actions, as a user's
// click would. Each test writes the nodefile it needs, calls DoOtherMenu and then looks at the
// actions, the scripted dialogs and the variables that the started program leaves in the session.
class MenuTest : public RuntimeTest {
protected:
    void SetUp() override {
        // The base goes first, so that the main form and the program folder are set on a session
        // that is ready.
        RuntimeTest::SetUp();
        s.setMainForm(&main);
        // progspath is put before the program name as it stands, so it ends in a slash.
        s.vars.setText("progspath", std::string(TESTPROGS_DIR) + "/");
    }
    // Replaces nodefile by ROWS, written in reverse so that record order is not menu order.
    void nodefile(const std::vector<NodeRow>& rows) {
        // The index goes with the table, since an old one would describe records that are no
        // longer there.
        for (const char* f : {"nodefile.dbf", "nodefile.cdx"}) fs::remove(sys / f);
        rt::createSystemTable(sys, "nodefile");
        rt::UseTable t(s, "nodefile");
        for (auto it = rows.rbegin(); it != rows.rend(); ++it)
            t->append({{"SEQ", xb::Value::number(it->seq)}, {"PADNAME", xb::Value::str(it->pad)},
                       {"OTEXT", xb::Value::str(it->text)},
                       {"PROGNAME", xb::Value::str(rt::cutChars(it->prog, 10))},  // as the field holds it
                       {"MULINENEXT", xb::Value::boolean(it->line)}});
    }
    // "barno:prompt" of every bar of a popup ("2:---" for a separator).
    static std::vector<std::string> bars(QMenu* m) {
        std::vector<std::string> out;
        for (QAction* a : m->actions()) {
            // A separator has a bar number as well. An action without the property gives an empty
            // number, such as ":text".
            std::string no = a->property("barno").isValid() ? std::to_string(a->property("barno").toInt()) : "";
            out.push_back(no + ":" + (a->isSeparator() ? std::string("---") : a->text().toStdString()));
        }
        return out;
    }
    // Counts from 0 in the order shown, with Edit among them: in the standard menu 0 is File, 1 is
    // Edit, 2 is Tools and 3 is Help.
    QMenu* pad(int i) { return main.menuBar()->actions().at(i)->menu(); }
    // Looks through the pads for the first bar whose text is exactly PROMPT, so it must include
    // the access key mark and the program code, as in "Se&lect All" or "A - HM990". A prompt not
    // found is recorded as a failure and gives null.
    QAction* bar(const std::string& prompt) {
        for (QAction* p : main.menuBar()->actions())
            for (QAction* a : p->menu()->actions())
                if (a->text().toStdString() == prompt) return a;
        ADD_FAILURE() << "no bar " << prompt;
        return nullptr;
    }
    // The menu most tests use: a program that exists (HM990) with a separator after it, EXIT, two
    // codes without a module, and Help as the last pad, which is what brings the bar "Menu
    // Version".
    void standardMenu() {
        nodefile({{1, "File", "File", "", false}, {2, "", "A", "HM990", true}, {3, "", "B", "EXIT", false},
                  {4, "Tools", "Tools", "", false}, {5, "", "C", "XX001", false}, {6, "Help", "Help", "", false},
                  {7, "", "D", "XX002", false}});
    }
    QMainWindow main;
};

using Names = std::vector<std::string>;

TEST_F(MenuTest, BuildsPadsInOrderWithEditSecondAndMenuVersionUnderHelp) {
    standardMenu();
    // Installed so that the empty handler name checked after the build shows that the build
    // removed it.
    s.installHandler("errcatcher", [](rt::Session&, const rt::ErrorInfo&) { return rt::ErrorOutcome::GoOn; });
    HMPROCS::DoOtherMenu(s);

    Names pads, names;
    for (QAction* p : main.menuBar()->actions()) {
        pads.push_back(p->text().toStdString());
        names.push_back(p->objectName().toStdString() + "/" + p->menu()->objectName().toStdString());
    }
    EXPECT_EQ(pads, (Names{"File", "Edit", "Tools", "Help"}));
    // A pad built from nodefile keeps the case of its name and its popup has it in capitals
    // ("PADFile", "POPFILE"). The Edit pad has no row in the table and its names are in lower
    // case.
    EXPECT_EQ(names, (Names{"PADFile/POPFILE", "padedit/popedit", "PADTools/POPTOOLS", "PADHelp/POPHELP"}));
    // The separator takes number 2, so B is bar 3. The program code is added to A's text, but EXIT
    // is not added to B's.
    EXPECT_EQ(bars(pad(0)), (Names{"1:A - HM990", "2:---", "3:B"}));
    EXPECT_EQ(bars(pad(2)), (Names{"1:C - XX001"}));
    EXPECT_EQ(bars(pad(3)), (Names{"1:D - XX002", "2:---", "3:Menu Version"}));

    // The Edit pad: the standard functions with their access keys, key labels and status texts.
    std::vector<std::string> edit;
    for (QAction* a : pad(1)->actions())
        edit.push_back(a->isSeparator() ? "---"
                                        : a->text().toStdString() + " " + a->shortcut().toString().toStdString());
    EXPECT_EQ(edit, (Names{"&Undo Ctrl+Z", "Cu&t Ctrl+X", "---", "&Copy Ctrl+C", "&Paste Ctrl+V",
                           "Se&lect All Ctrl+A", "---", "&Find... Ctrl+F", "R&eplace... Ctrl+L"}));
    EXPECT_EQ(pad(1)->actions().at(7)->statusTip().toStdString(), "Searches for specified text");

    // After the build: no handler, the table closed, popname / barno written back.
    EXPECT_EQ(s.handlerName(), "");
    EXPECT_FALSE(s.data.used("nodefile"));
    QJsonArray rows = readTable(sys / "nodefile.dbf");
    std::map<std::string, std::string> written;
    for (int i = 0; i < rows.size(); ++i)
        written[field(rows, i, "OTEXT")] = field(rows, i, "POPNAME") + "/" + field(rows, i, "BARNO");
    EXPECT_EQ(written["A"], "POPFILE/1");
    EXPECT_EQ(written["B"], "POPFILE/3");
    EXPECT_EQ(written["C"], "POPTOOLS/1");
    EXPECT_EQ(written["D"], "POPHELP/1");

    // Rebuilding replaces every pad.
    HMPROCS::DoOtherMenu(s);
    // Four again, not eight: the pads of the first build are gone.
    EXPECT_EQ(main.menuBar()->actions().size(), 4);
}

TEST_F(MenuTest, NoMenuVersionWhenTheLastPadIsNotHelp) {
    // Help is there but comes first, so its popup keeps its one bar. Tools is at index 2 below
    // because Edit still takes the second place.
    nodefile({{1, "Help", "Help", "", false}, {2, "", "D", "XX002", false}, {3, "Tools", "Tools", "", false},
              {4, "", "C", "XX001", false}});
    HMPROCS::DoOtherMenu(s);
    EXPECT_EQ(bars(pad(0)), (Names{"1:D - XX002"}));
    EXPECT_EQ(bars(pad(2)), (Names{"1:C - XX001"}));
}

TEST_F(MenuTest, DamagedNodefileIndexGivesItsNumberedError) {
    standardMenu();
    {
        // Opened for reading and writing, which does not empty the file: the start of the index is
        // overwritten and the rest stays. The block closes the stream, so the bytes are on disk
        // before openNodefile reads them.
        std::fstream f(sys / "nodefile.cdx", std::ios::in | std::ios::out | std::ios::binary);
        const std::string junk(1024, '\x5a');
        f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
        int number = 0;
    // Going on means that openNodefile returns instead of throwing, so the error can be seen only
    // in number, which stays 0 if the handler is not reached.
    s.installHandler("recorder", [&](rt::Session&, const rt::ErrorInfo& e) {
        number = e.number;
        return rt::ErrorOutcome::GoOn;
    });
    HMPROCS::openNodefile(s);
    EXPECT_NE(number, 0);
    EXPECT_TRUE(main.menuBar()->actions().isEmpty());
    // Without a handler the error goes to the caller, and nodefile is not left open behind it.
    s.data.close("nodefile");
    s.clearHandler();
    EXPECT_THROW(HMPROCS::openNodefile(s), xb::Error);
    EXPECT_FALSE(s.data.used("nodefile"));
}

TEST_F(MenuTest, MissingNodefileGetsTheFallbackTableAndNoMenu) {
    for (const char* f : {"nodefile.dbf", "nodefile.cdx"}) fs::remove(sys / f);
    HMPROCS::DoOtherMenu(s);
    EXPECT_TRUE(main.menuBar()->actions().isEmpty());
    EXPECT_FALSE(s.data.used("nodefile"));
    ASSERT_FALSE(dialogs->records().empty());
    EXPECT_EQ(dialogs->records()[0].spec.text, "Creating table nodefile");
    EXPECT_EQ(dialogs->records()[0].spec.timeoutMs, 2000);
    QJsonArray rows = readTable(sys / "nodefile.dbf");
    // Stops here on another count, since row 2 is read next.
    ASSERT_EQ(rows.size(), 5);
    // Four fields joined into one text, so a single comparison covers the whole third row.
    EXPECT_EQ(field(rows, 2, "KEY") + field(rows, 2, "PARENT") + field(rows, 2, "TEXT") + field(rows, 2, "PROGNAME"),
              "3_1_Import TransactionsXR421");
    // choice on that table meets the handler: it has no tag POPxBAR.
    EXPECT_THROW(HMPROCS::choice(s, "POPFILE", 1, "A"), xb::Error);
}

TEST_F(MenuTest, ChoiceStartsTheProgramModuleAfterDiscardingChanges) {
    standardMenu();
    HMPROCS::DoOtherMenu(s);
    // Three forms are registered, the main form among them, so the counts below tell which ones a
    // program start has taken off.
    K6COMMON::addtoformlist(s, &main, "MAINFORM");
    QWidget screen, ptpro;
    screen.show();
    ptpro.show();
    K6COMMON::addtoformlist(s, &ptpro, "PTPRO");
    K6COMMON::addtoformlist(s, &screen, "HM611S02");
    // The pending change on this screen is what brings the question answered below.
    K6COMMON::chgpending(s, "HM611S02", true);
    // Left open on purpose: the program's count of 0 open tables shows that the start closed it.
    s.data.use(sys, "proglog");

    // No: nothing is closed and nothing runs.
    dialogs->answer(rt::Answer::No);
    bar("A - HM990")->trigger();
    EXPECT_FALSE(s.vars.exists("hm990runs"));
    EXPECT_TRUE(screen.isVisible());
    EXPECT_EQ(s.pfrms.size(), 3u);

    // Yes: the screen closes, PTPRO stays open but leaves the registry, the program runs with
    // errcatcher installed and every table closed.
    dialogs->answer(rt::Answer::Yes);
    bar("A - HM990")->trigger();
    // The hm990 variables are set by the test module while it runs, so they show the handler, the
    // registry and the tables as the program finds them, not as they are afterwards.
    EXPECT_EQ(s.vars.number("hm990runs"), 1);
    EXPECT_EQ(s.vars.text("hm990handler"), "errcatcher");
    EXPECT_EQ(s.vars.number("hm990pfrms"), 1);
    EXPECT_EQ(s.vars.number("hm990tables"), 0);
    EXPECT_FALSE(screen.isVisible());
    EXPECT_TRUE(ptpro.isVisible());
    ASSERT_EQ(s.pfrms.size(), 1u);
    EXPECT_EQ(s.pfrms[0].name, "MAINFORM");
    // The module stays loaded; a second start runs it again.
    bar("A - HM990")->trigger();
    EXPECT_EQ(s.vars.number("hm990runs"), 2);
    // Two runs but one loaded program: the second start uses the module that is already there.
    EXPECT_EQ(s.programs.size(), 1u);
    // sysissue "VT": the registry is reset to MAINFRM4.
    s.vars.setText("sysissue", "VT ");
    bar("A - HM990")->trigger();
    EXPECT_EQ(s.pfrms[0].name, "MAINFRM4");
    EXPECT_EQ(quits, 0);
}

TEST_F(MenuTest, AReadOnlyNodefileAndAProgramCodeInLowerCaseStillStartTheProgram) {
    nodefile({{1, "File", "File", "", false}, {2, "", "A", "hm990", false}, {3, "", "B", "EXIT", false}});
    // Kept to compare at the end. A build normally writes popname and barno back; here it has to
    // leave the file byte for byte as it was and still number the bars.
    const std::string before = testsupport::readBytes(sys / "nodefile.dbf");
    ::chmod((sys / "nodefile.dbf").c_str(), 0444);  // a shared read-only install
    HMPROCS::DoOtherMenu(s);
    EXPECT_EQ(bars(pad(0)), (Names{"1:A - hm990", "2:B"}));
    // The bar shows the code as it was stored, in lower case, yet the program HM990 is found and
    // runs.
    bar("A - hm990")->trigger();
    EXPECT_EQ(s.vars.number("hm990runs"), 1);
    EXPECT_TRUE(dialogs->texts().empty());
    EXPECT_EQ(testsupport::readBytes(sys / "nodefile.dbf"), before);
    ::chmod((sys / "nodefile.dbf").c_str(), 0644);
}

TEST_F(MenuTest, MissingOrBrokenModuleIsReportedAndTheHostGoesOn) {
    standardMenu();
    HMPROCS::DoOtherMenu(s);
    bar("C - XX001")->trigger();
    ASSERT_EQ(dialogs->texts().size(), 1u);
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the text and leaves its end open.
    EXPECT_EQ(dialogs->texts()[0].rfind("Program XX001.so not found\n\nClick on Plumo Tavra on the Web button", 0), 0u);
    EXPECT_EQ(s.handlerName(), "errcatcher");
    EXPECT_EQ(quits, 0);

    // A file that is not a loadable module: a numbered error, nothing runs.
    const fs::path progs = root / "progs";
    fs::create_directories(progs);
    // The file now exists under the right name, so the search for it succeeds and the failure
    // comes from loading it. That gives the numbered error in place of "not found".
    std::ofstream(progs / "XX001.so") << "not a module";
    s.vars.setText("progspath", progs.string() + "/");
    dialogs->clear();
    bar("C - XX001")->trigger();
    ASSERT_EQ(dialogs->texts().size(), 1u);
    EXPECT_EQ(dialogs->texts()[0].rfind("Unexpected Error. Cannot resolve in the HMPROCS Error Catcher", 0), 0u);
    EXPECT_NE(dialogs->texts()[0].find("Error No: 1002"), std::string::npos);
}

TEST_F(MenuTest, ProgramNamesWithAPathLoadNothing) {
    // The test module exists beside the programs folder; names that reach it through a path fail.
    const fs::path progs = root / "progs";
    fs::create_directories(progs);
    s.vars.setText("progspath", progs.string() + "/");
    const std::string viaPath = fs::relative(fs::path(TESTPROGS_DIR) / "HM990", progs).string();
    nodefile({{1, "File", "File", "", false}, {2, "", "A", viaPath.c_str(), false},
              {3, "", "B", (std::string(TESTPROGS_DIR) + "/HM990").c_str(), false}});
    HMPROCS::DoOtherMenu(s);
    QWidget screen;
    screen.show();
    // A registered, visible screen, so that a start which closes the forms before it has looked at
    // the name would be noticed.
    K6COMMON::addtoformlist(s, &screen, "HM611S02");
    for (QAction* a : pad(0)->actions()) a->trigger();
    EXPECT_FALSE(s.vars.exists("hm990runs"));
    EXPECT_TRUE(screen.isVisible());  // nothing was closed either
    // One message for each of the two bars.
    ASSERT_EQ(dialogs->texts().size(), 2u);
    EXPECT_NE(dialogs->texts()[0].find("Error No: 202"), std::string::npos);
    // Names without a path, passed in directly: another extension or one more digit must not be
    // taken for HM990 either.
    K6COMMON::doProgramfromMenu(s, "HM990.exe");
    K6COMMON::doProgramfromMenu(s, "HM9900.so");
    EXPECT_FALSE(s.vars.exists("hm990runs"));
}

TEST_F(MenuTest, ExitQuitsWithoutTheShutdownHandlerOrQuestions) {
    standardMenu();
    HMPROCS::DoOtherMenu(s);
    bool hookRan = false;
    // The hook only notes that it ran. EXIT has to drop it before quitting, so both the flag and
    // the empty hook are checked afterwards.
    s.shutdownHook = [&] { hookRan = true; };
    QWidget screen;
    K6COMMON::addtoformlist(s, &screen, "HM611S02");
    // With a change pending, starting a program would ask first. The empty dialog record below
    // shows that EXIT does not.
    K6COMMON::chgpending(s, "HM611S02", true);
    bar("B")->trigger();
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(hookRan);
    EXPECT_FALSE(s.shutdownHook);
    EXPECT_TRUE(dialogs->records().empty());
}

TEST_F(MenuTest, MenuVersionByDeliverableAndEdition) {
    standardMenu();
    HMPROCS::DoOtherMenu(s);
    struct Case {
        const char* progname;
        const char* edition;
        const char* text;
        const char* title;
    };
    // The first two rows differ only in edition: the version text stays and the title changes.
    // Rows one and four share the edition M but not the title, so the title depends on the program
    // name as well.
    const Case cases[] = {
        {"HM611/8", "M", "Menu version installed= 6.18.2024-11-23", "Plumo Tavra Pro 6 Menu Version"},
        {"HM611/8", "T", "Menu version installed= 6.18.2024-11-23", "Tuskel Tavra Pro Menu Version"},
        {"HM641", "P", "Menu version installed= 6.18.2024-04-02", "Plumo Tavra Pro 6 Menu Version"},
        {"HM620/2", "M", "Menu version installed= 6.14.2016-02-15", "Plumo Tavra Pro Menu Version"},
        {"HM618/2", "T", "Menu version installed= 6.02.2016-02-15", "Tuskel Tavra Pro Menu Version"},
    };
    for (const Case& c : cases) {
        // Set after the menu was built, so the bar must read the two variables when it is chosen,
        // not when it is made.
        s.vars.setText("progname", c.progname);
        s.vars.setText("tavracode", c.edition);
        dialogs->clear();
        bar("Menu Version")->trigger();
        ASSERT_EQ(dialogs->messages().size(), 1u);
        EXPECT_EQ(dialogs->messages()[0].text, c.text);
        EXPECT_EQ(dialogs->messages()[0].title, c.title);
        EXPECT_EQ(dialogs->messages()[0].icon, rt::Icon::Exclamation);
    }
    // A popup name over 320 characters does nothing at all.
    HMPROCS::choice(s, "POPHELP" + std::string(320, 'X'), 3, "Menu Version");
    EXPECT_EQ(dialogs->messages().size(), 1u);
}

TEST_F(MenuTest, EditPadWorksOnTheFocusedTextBox) {
    standardMenu();
    HMPROCS::DoOtherMenu(s);
    auto* notes = new QPlainTextEdit("a rose is a rose");
    // The window takes ownership of the text box, so the test does not delete it.
    main.setCentralWidget(notes);
    main.show();
    // The Edit pad finds its text box by the keyboard focus. The window has to be shown and
    // active, and the events handled, before the focus is really there; the assertion stops the
    // test if it is not.
    QApplication::setActiveWindow(&main);
    notes->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(rt::editTarget(), notes);

    bar("R&eplace...")->trigger();
    rt::FindReplaceDialog* d = nullptr;
    // The dialog is not handed back by the bar, so it is looked up by its object name among the
    // visible windows. The cast relies on that name.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "FINDREPLACE" && w->isVisible()) d = static_cast<rt::FindReplaceDialog*>(w);
    ASSERT_NE(d, nullptr);
    // The dialog holds on to the text box it was opened for, so replacing works while the focus is
    // in the dialog's own fields.
    EXPECT_EQ(d->target(), notes);
    d->findChild<QLineEdit*>("txtFind")->setText("rose");
    d->findChild<QLineEdit*>("txtReplace")->setText("lily");
    d->findChild<QPushButton*>("cmdReplaceAll")->click();
    EXPECT_EQ(notes->toPlainText().toStdString(), "a lily is a lily");
    d->findChild<QPushButton*>("cmdClose")->click();

    // Find on a line edit selects the next occurrence, wrapping to the start.
    QLineEdit line("fern, moss, fern");
    // With the last argument false capitals do not matter, so "FERN" finds the "fern" at 0. The
    // next search starts behind that selection and selects the second one, at 12.
    EXPECT_TRUE(rt::findInTextBox(&line, "FERN", false));
    EXPECT_EQ(line.selectionStart(), 0);
    EXPECT_TRUE(rt::findInTextBox(&line, "fern", true));
    EXPECT_EQ(line.selectionStart(), 12);
    // Replaces the occurrence just selected, so the first "fern" stays.
    EXPECT_TRUE(rt::replaceInTextBox(&line, "fern", "ivy", true));
    EXPECT_EQ(line.text().toStdString(), "fern, moss, ivy");
    EXPECT_FALSE(rt::findInTextBox(&line, "oak", false));

    // Select All through the pad.
    bar("Se&lect All")->trigger();
    // The selection is in notes: the line edit above was not shown and did not become the pad's
    // target.
    EXPECT_EQ(notes->textCursor().selectedText().toStdString(), "a lily is a lily");
}

}  // namespace
