// The tutorial screen HMT01S01 over a fixture `tutorial` table: where opening lands, the buttons of
// users, Close with the auto-done flag, and the maker's editing (Add, Up, Ins, Del, pending texts).
// What reaches disk is read back by an independent reader.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/systables.h"
#include "common/tutorials.h"
#include "ui/HMT01S01.h"
#include "uitest_support.h"

namespace {

using namespace uitest;

// The screen's controls by their names.
struct Controls {
    // Borrowed pointers to children of the screen. They dangle once the screen is deleted, so a
    // test that opens a second screen has to fetch them again.
    QLineEdit *txtTutorName, *txtStepNo, *txtFormcd, *txtNextScreen;
    QPlainTextEdit* edtStepText;
    QListWidget* lstDun;
    QCheckBox *chkDone, *chkAutoDone;
    QRadioButton *optEnglish, *optOther;
    QPushButton *cmdClose, *cmdPrev, *cmdNext, *cmdAdd, *cmdUp, *cmdIns, *cmdDel;
};

// The values fill Controls by position, so their order must match the declaration there. Two boxes
// of the same type swapped would compile and make the tests check the wrong one.
Controls ctl(QWidget* t) {
    auto b = [t](const char* n) { return t->findChild<QPushButton*>(n); };
    auto e = [t](const char* n) { return t->findChild<QLineEdit*>(n); };
    return {e("txtTutorName"), e("txtStepNo"), e("txtFormcd"), e("txtNextScreen"),
            t->findChild<QPlainTextEdit*>("edtStepText"), t->findChild<QListWidget*>("lstDun"),
            t->findChild<QCheckBox*>("chkDone"), t->findChild<QCheckBox*>("chkAutoDone"),
            t->findChild<QRadioButton*>("optEnglish"), t->findChild<QRadioButton*>("optOther"),
            b("cmdClose"), b("cmdPrev"), b("cmdNext"), b("cmdAdd"), b("cmdUp"), b("cmdIns"), b("cmdDel")};
}

struct Step {
    double tno, sno;
    const char* formcd;
    const char* text;
    // Becomes CLICKDONE, the flag that lets the Close button mark the step as done. Most tests
    // leave it off.
    bool clickdone = false;
};

struct TutorialTest : ::testing::Test {
    Env env{{"tutorial", "language"}};
    void SetUp() override {
        // As in xBase, hidden deleted records keep a removed step out of view, and near leaves a
        // failed seek on the next higher key and not at the end of the file.
        env.s.data.settings.deletedHidden = true;
        env.s.data.settings.near = true;
        // The one language row. Its number 1 is what the ALTLANGNO of the steps refers to, and
        // PENDINGMSG is the text it offers for a translation still to come.
        appendRow(env.sysDir.path(), "language",
                  {{"ALTLANGNO", N(1)}, {"OLANGNAME", S("Nederlands")}, {"PENDINGMSG", S("Vertaling volgt")}});
        env.s.vars.setText("olangname", "Nederlands");
        env.s.vars.setText("initchar", std::string(18, 'x'));
        // Opening puts "Tutorial " before this, so the name box is expected to read "Tutorial
        // Families".
        env.s.vars.setText("tutorde", "Families");
    }
    // Appends the rows in the order given, which need not be key order. Each row gets its own
    // place on the display: the first at (100, 50), the second at (110, 51). The count starts
    // again with every call.
    void steps(std::initializer_list<Step> list) {
        int i = 0;
        for (const Step& st : list)
            appendRow(env.sysDir.path(), "tutorial",
                      {{"TUTORNO", N(st.tno)}, {"STEPNO", N(st.sno)}, {"FORMCD", S(st.formcd)},
                       {"TUTORTEXT", S(st.text)}, {"OTUTORTEXT", S(std::string("NL ") + st.text)},
                       {"CLICKDONE", L(st.clickdone)}, {"LEFTPOSN", N(100 + 10 * i)}, {"TOPPOSN", N(50 + i)},
                       {"ALTLANGNO", N(1)}}),
                ++i;
    }
    // The screen takes its place from the variables tutorno and stepno, so they are set before it
    // is constructed. The QPointer turns null if the screen deletes itself, which lets callers
    // test for that.
    QPointer<ui::HMT01S01> open(double tutorno, double stepno, const char* caller) {
        env.s.vars.setNumber("tutorno", tutorno);
        env.s.vars.setNumber("stepno", stepno);
        QPointer<ui::HMT01S01> t = new ui::HMT01S01(env.s, caller);
        EXPECT_TRUE(t->prepare());
        return t;
    }
    // The rows on disk, by an independent reader: "tno.sno formcd text|..." in key order.
    std::string onDisk() {
        // Python's sort is stable, so rows with the same key stay in record order, and dbfread
        // leaves deleted records out. A row reads like "5.1 HM620S01 Only step/NL Only step done",
        // with the two languages on either side of the slash.
        const std::string script =
            "import dbfread,sys\n"
            "rows=sorted(dbfread.DBF(sys.argv[1]), key=lambda r:(r['TUTORNO'],r['STEPNO']))\n"
            "print('|'.join('%d.%d %s %s/%s%s' % (r['TUTORNO'],r['STEPNO'],r['FORMCD'].strip(),r['TUTORTEXT'],"
            "r['OTUTORTEXT'],' done' if r['DONETHIS'] else '') for r in rows))\n";
        const auto file = env.dataDir.path() / "read.py";
        FILE* f = fopen(file.c_str(), "w");
        fputs(script.c_str(), f);
        fclose(f);
        // This also closes the areas of an open screen, so the tests close the screen before they
        // read the disk.
        env.s.data.closeAll();  // everything written is on disk anyway; the reader sees the files
        std::string cmd = std::string(PYTHON3) + " " + file.string() + " " + (env.sysDir.path() / "tutorial.dbf").string();
        std::string out;
        // If the reader cannot be started the result stays empty, and a comparison with expected
        // rows fails.
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[1024];
            while (fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        if (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }
    std::vector<std::string> texts() { return env.dialogs->texts(); }
};

TEST_F(TutorialTest, OpeningFindsTheUsersPlace) {
    // The caller decides the outcome. At step 1 a caller of HM620S03 is already on the screen of
    // step 2, so step 1 is marked done and step 2 shown, with "Same" since step 3 is on that
    // screen too. HM620S02 fits neither step and brings the warning. The spaces and small letters
    // in " hm620s01 " must not matter.
    struct Case {
        const char* name;
        double tutorno, stepno;
        const char* caller;
        const char* message;  // "" for none
        const char* shownStep;
        const char* nextScreen;
        const char* earlier;  // first row of the earlier-steps list
        bool firstDone;
    } cases[] = {
        {"moved on to the next step's screen", 5, 1, "HM620S03", "", "2", "Same", "  1 Open the families", true},
        {"on another screen", 5, 1, "HM620S02", "You have lost your way. Go Back to previous screen", "1",
         "HM620S03", "None", false},
        {"on its own screen", 5, 1, " hm620s01 ", "", "1", "HM620S03", "None", false},
        {"last step, next row of another tutorial", 5, 3, "HM620S05", "No more tutorial steps", "3", "None",
         "  1 Open the families", false},
        {"last row of the table", 6, 1, "HM620S05", "End of file. No more tutorial steps", "1", "None", "None",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // The files can be replaced only after the session has let go of them. A fresh table is
        // needed for each case because the first one marks a step as done.
        env.s.data.closeAll();
        std::filesystem::remove(env.sysDir.path() / "tutorial.dbf");
        std::filesystem::remove(env.sysDir.path() / "tutorial.fpt");
        std::filesystem::remove(env.sysDir.path() / "tutorial.cdx");
        rt::createSystemTable(env.sysDir.path(), "tutorial");
        // The row of tutorial 6 separates two endings: after 5.3 the next row belongs to another
        // tutorial, after 6.1 there is no row at all, and the messages differ.
        steps({{5, 1, "HM620S01", "Open the families"}, {5, 2, "HM620S03", "Pick a family"},
               {5, 3, "HM620S03", "Close it"}, {6, 1, "HM620S09", "Other tutorial"}});
        env.dialogs->clear();
        auto t = open(c.tutorno, c.stepno, c.caller);
        auto f = ctl(t);
        EXPECT_EQ(texts(), c.message[0] ? std::vector<std::string>{c.message} : std::vector<std::string>{});
        EXPECT_EQ(f.txtStepNo->text().toStdString(), c.shownStep);
        // The variable has to follow the step that is shown, as the next opening starts from it.
        EXPECT_EQ(env.s.vars.number("stepno"), std::stod(c.shownStep));
        EXPECT_EQ(f.txtNextScreen->text().toStdString(), c.nextScreen);
        EXPECT_EQ(f.lstDun->item(0)->text().toStdString(), c.earlier);
        EXPECT_EQ(f.txtTutorName->text(), "Tutorial Families");
        // Users: no editing controls, read-only text.
        EXPECT_TRUE(f.edtStepText->isReadOnly());
        // isVisibleTo asks whether the control would be visible if the screen were, so the answer
        // does not depend on the screen itself being shown.
        EXPECT_FALSE(f.cmdAdd->isVisibleTo(t));
        EXPECT_FALSE(f.chkAutoDone->isVisibleTo(t));
        EXPECT_TRUE(t->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(f.optOther->text(), "Nederlands");
        t->close();
        // Deleted at once and not left to the event loop, so that nothing of the screen remains
        // when onDisk closes the tables and the next case replaces them.
        delete t.data();
        EXPECT_EQ(onDisk().find("5.1 HM620S01 Open the families/NL Open the families done") != std::string::npos,
                  c.firstDone);
    }
}

TEST_F(TutorialTest, UsersWalkTheStepsInEitherLanguage) {
    steps({{5, 1, "HM620S01", "Open the families"}, {5, 2, "HM620S01", "Pick a family"}});
    auto t = open(5, 1, "HM620S01");
    auto f = ctl(t);
    EXPECT_EQ(t->pos(), QPoint(100, 50));
    f.cmdPrev->click();
    EXPECT_EQ(texts().back(), "No more previous steps.");
    f.cmdNext->click();
    EXPECT_EQ(f.txtStepNo->text(), "2");
    EXPECT_EQ(t->pos(), QPoint(110, 51));  // each step stands where it was placed
    // For a user Next on the last step is refused and step 2 stays. For a maker the same click
    // prepares a new step.
    f.cmdNext->click();
    EXPECT_EQ(texts().back(), "No more steps");
    EXPECT_EQ(f.txtStepNo->text(), "2");
    f.optOther->click();
    EXPECT_TRUE(env.s.vars.logical("PA_altlang"));
    EXPECT_EQ(f.edtStepText->toPlainText(), "NL Pick a family");
    // The list of earlier steps has to change language together with the text, not just the step
    // on show.
    EXPECT_EQ(f.lstDun->item(0)->text(), "  1 NL Open the families");
    f.optEnglish->click();
    EXPECT_FALSE(env.s.vars.logical("PA_altlang"));
    EXPECT_EQ(f.edtStepText->toPlainText(), "Pick a family");
    // "I've done this" marks the step and moves on.
    f.cmdPrev->click();
    f.chkDone->click();
    EXPECT_EQ(f.txtStepNo->text(), "2");
    t->close();
    // Step 2 was on show when the screen closed and is not marked: its CLICKDONE is off, and
    // closing alone does not count as doing it.
    EXPECT_EQ(onDisk(), "5.1 HM620S01 Open the families/NL Open the families done|"
                        "5.2 HM620S01 Pick a family/NL Pick a family");
}

TEST_F(TutorialTest, CloseOnAnAutoDoneLastStepPassesTheEnd) {
    steps({{5, 1, "HM620S01", "Only step", true}});
    auto t = open(5, 1, "HM620S01");
    // With CLICKDONE set the button marks the step and moves on, so stepno becomes 2 although the
    // tutorial has a single step.
    ctl(t).cmdClose->click();
    // After the click the screen may already be deleted or may still be on its way out, and either
    // counts as closed.
    EXPECT_TRUE(t.isNull() || t->closing());
    EXPECT_EQ(env.s.vars.number("stepno"), 2);
    // The next opening finds no step: stepno 0, an empty read-only screen.
    auto again = open(5, 2, "HM620S01");
    EXPECT_EQ(env.s.vars.number("stepno"), 0);
    EXPECT_TRUE(ctl(again).edtStepText->toPlainText().isEmpty());
    EXPECT_TRUE(ctl(again).edtStepText->isReadOnly());
    EXPECT_EQ(again->currentRecord(), 0u);
    again->close();
    EXPECT_EQ(onDisk(), "5.1 HM620S01 Only step/NL Only step done");
}

TEST_F(TutorialTest, TheCloseBoxSkipsTheStepsOfClose) {
    steps({{5, 1, "HM620S01", "Only step", true}});
    auto t = open(5, 1, "HM620S01");
    t->close();  // the title bar's close box
    // Same row and same opening as in the test before, but stepno stays at 1 and the step is not
    // marked, so that work belongs to the Close button and not to closing as such.
    EXPECT_EQ(env.s.vars.number("stepno"), 1);
    EXPECT_EQ(onDisk(), "5.1 HM620S01 Only step/NL Only step");
}

// act presses one button on the step given by current. disk lists the rows of tutorial 7 alone;
// the test adds the row of tutorial 8 itself.
struct EditCase {
    const char* name;
    double current;
    std::function<void(Controls&)> act;
    const char* message;
    double stepnoAfter;
    const char* disk;
};

TEST_F(TutorialTest, MakersRenumbering) {
    // Deleting step 2 of 4 moves 3 to 2 and 4 to 3, and stepno stays 2, now the former step 3.
    // Deleting step 4 leaves nothing to move up, so stepno falls to 3. Inserting after 2 moves 3
    // and 4 to 4 and 5; the new step 3 has the text "New" and takes its screen and other-language
    // text from step 2.
    const EditCase cases[] = {
        {"delete step 2 of 4", 2, [](Controls& f) { f.cmdDel->click(); }, "Tutorial step deleted", 2,
         "7.1 A s1/NL s1|7.2 A s3/NL s3|7.3 A s4/NL s4"},
        {"delete the last step", 4, [](Controls& f) { f.cmdDel->click(); }, "Last step deleted", 3,
         "7.1 A s1/NL s1|7.2 A s2/NL s2|7.3 A s3/NL s3"},
        {"insert after step 2", 2, [](Controls& f) { f.cmdIns->click(); }, "Tutorial step inserted", 2,
         "7.1 A s1/NL s1|7.2 A s2/NL s2|7.3 A New/NL s2|7.4 A s3/NL s3|7.5 A s4/NL s4"},
        {"insert after the last step", 4, [](Controls& f) { f.cmdIns->click(); },
         "1. No steps after this step. Insert not necessary", 4, "7.1 A s1/NL s1|7.2 A s2/NL s2|7.3 A s3/NL s3|7.4 A s4/NL s4"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        env.s.data.closeAll();
        for (const char* ext : {"dbf", "fpt", "cdx"})
            std::filesystem::remove(env.sysDir.path() / (std::string("tutorial.") + ext));
        rt::createSystemTable(env.sysDir.path(), "tutorial");
        // The row of tutorial 8 guards the border: renumbering that ran on past tutorial 7 would
        // change it.
        steps({{7, 1, "A", "s1"}, {7, 2, "A", "s2"}, {7, 3, "A", "s3"}, {7, 4, "A", "s4"}, {8, 1, "B", "t1"}});
        // This variable switches the screen from reading to editing; the tests of users leave it
        // unset.
        env.s.vars.setLogical("plumoguy", true);
        env.dialogs->clear();
        auto t = open(7, c.current, "A");
        Controls f = ctl(t);
        c.act(f);
        EXPECT_EQ(texts().back(), c.message);
        EXPECT_EQ(env.s.vars.number("stepno"), c.stepnoAfter);
        // The action may have closed and deleted the screen already, so the pointer is checked
        // before it is used.
        if (t) t->close();
        EXPECT_EQ(onDisk(), std::string(c.disk) + "|8.1 B t1/NL t1");
    }
}

// The list of messages is compared as a whole: the one about the last step comes first, then the
// refusal. The row must survive and the screen stay open.
TEST_F(TutorialTest, DeletingTheOnlyStepIsRefused) {
    steps({{7, 1, "A", "s1"}});
    env.s.vars.setLogical("plumoguy", true);
    auto t = open(7, 1, "A");
    ctl(t).cmdDel->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"1. Deleting last step",
                                                 "2. This is the only step. Not code for this event"}));
    EXPECT_FALSE(t->closing());
    t->close();
    EXPECT_EQ(onDisk(), "7.1 A s1/NL s1");
}

TEST_F(TutorialTest, MakersAddAndUpFillThePendingSide) {
    steps({{7, 1, "A", "s1"}});
    env.s.vars.setLogical("plumoguy", true);
    // Points to the language row of the fixture, which supplies the pending text for a step added
    // in one language.
    env.s.vars.setNumber("altlangno", 1);
    auto t = open(7, 1, "A");
    auto f = ctl(t);
    // Add is for a step that is not in the table yet. On an existing step it is off, and Next past
    // the end turns it on.
    EXPECT_FALSE(f.cmdAdd->isEnabled());
    // Next past the last step prepares a new one.
    f.cmdNext->click();
    EXPECT_EQ(texts().back(), "No more steps. You are now adding a new step");
    EXPECT_EQ(f.txtStepNo->text(), "2");
    // A new step takes over the screen code of the step it follows, so the maker has just the text
    // to type.
    EXPECT_EQ(f.txtFormcd->text(), "A");
    EXPECT_TRUE(f.cmdAdd->isEnabled());
    f.edtStepText->setPlainText("Second step");
    f.cmdAdd->click();
    EXPECT_FALSE(t->changesPending());
    EXPECT_EQ(ctl(t).txtStepNo->text(), "2");
    // Up with the other language active: the English side of an empty text becomes pending.
    f.optOther->click();
    f.edtStepText->setPlainText("Tweede stap");
    EXPECT_TRUE(t->changesPending());
    // Unsaved changes: Prev asks first; No changes nothing.
    env.dialogs->answer(rt::Answer::No);
    // Prev puts a question when changes are pending, so the answer No is queued before the click.
    // Step 2 and the typed text must both still be there for Up to save.
    f.cmdPrev->click();
    EXPECT_EQ(texts().back(), "Changes have not been saved\n\nDo you wish to continue");
    EXPECT_EQ(f.txtStepNo->text(), "2");
    f.cmdUp->click();
    EXPECT_FALSE(t->changesPending());
    t->close();
    // Up wrote the Dutch side over what Add had put there, and left the English side alone because
    // it already had a text.
    EXPECT_EQ(onDisk(), "7.1 A s1/NL s1|7.2 A Second step/Tweede stap");
}

TEST_F(TutorialTest, MakersTextTheTableCannotHoldIsRefusedAndKept) {
    steps({{7, 1, "A", "s1"}});
    env.s.vars.setLogical("plumoguy", true);
    auto t = open(7, 1, "A");
    Controls f = ctl(t);
    // Neither the arrow nor the emoji exists in code page 1252. The message has to list these two
    // and leave out the ordinary letters around them.
    const QString bad = QString::fromUtf8("Tap \u2192 then \U0001F600");
    const std::string message =
        "The characters \u2192, \U0001F600 cannot be stored in this database (code page 1252)";
    // Up on the current step, then Add of a new one: refused, the text stays, nothing written.
    f.edtStepText->setPlainText(bad);
    f.cmdUp->click();
    EXPECT_EQ(f.edtStepText->toPlainText(), bad);
    t->close();
    t = open(7, 5, "A");  // no such step: a new one
    ctl(t).edtStepText->setPlainText(bad);
    ctl(t).cmdAdd->click();
    // The exact list also shows that closing the first screen with its refused text still in the
    // box asked no question.
    EXPECT_EQ(texts(), (std::vector<std::string>{message, message}));
    EXPECT_EQ(ctl(t).edtStepText->toPlainText(), bad);
    EXPECT_FALSE(t->closing());
    // The refusal is an ordinary message: it must neither close the screen nor end the program.
    EXPECT_FALSE(env.s.ended);
    t->close();
    EXPECT_EQ(onDisk(), "7.1 A s1/NL s1");
}

TEST_F(TutorialTest, PendingTextMessages) {
    steps({{7, 1, "A", "s1"}});
    // The first row names a language that language does not have.
    env.s.data.use(env.sysDir.path(), "tutorial").replace("altlangno", N(4));
    // Releases the table so that the screen opens it afresh and finds the changed number.
    env.s.data.closeAll();
    env.s.vars.setLogical("plumoguy", true);
    auto t = open(7, 5, "A");  // no such step: a new one
    ctl(t).edtStepText->setPlainText("Fresh");
    ctl(t).cmdAdd->click();
    EXPECT_EQ(texts().back(), "Record not found in LANGUAGE");
    EXPECT_EQ(env.dialogs->messages().back().title, "ERROR");
    t->close();
    // The failed lookup does not stop Add: the row is written with "Pending Translation" in place
    // of the language's own "Vertaling volgt". Both rows read 7.1, and the stable sort keeps the
    // older one first.
    EXPECT_EQ(onDisk(), "7.1 A s1/NL s1|7.1 A Fresh/Pending Translation");
}

}  // namespace

namespace {

TEST_F(TutorialTest, DamagedTableIsANumberedErrorAndNothingIsWritten) {
    steps({{5, 1, "HM620S01", "Open the families"}});
    env.s.data.closeAll();
    const auto file = env.sysDir.path() / "tutorial.dbf";
    // A DBF header starts with a block of 32 bytes, so with 20 not even the field list can be
    // reached.
    std::filesystem::resize_file(file, 20);  // a header cut short
    const auto size = std::filesystem::file_size(file);
    std::vector<rt::ErrorInfo> errors;
    // The handler notes the error and lets the program go on, so prepare can return false and the
    // test can look at what was raised. errors is captured by reference and must outlive the
    // calls.
    env.s.installHandler("recorder", [&](rt::Session&, const rt::ErrorInfo& e) {
        errors.push_back(e);
        return rt::ErrorOutcome::GoOn;
    });
    env.s.vars.setNumber("tutorno", 5);
    env.s.vars.setNumber("stepno", 1);
    // Built by hand because open() expects prepare to succeed.
    QPointer<ui::HMT01S01> t = new ui::HMT01S01(env.s, "HM620S01");
    EXPECT_FALSE(t->prepare());
    ASSERT_EQ(errors.size(), 1u);
    // Either number will do: a file this short can be taken for no table at all or for a damaged
    // one.
    EXPECT_TRUE(errors[0].number == xb::err::NotATable || errors[0].number == xb::err::TableCorrupt)
        << errors[0].number << " " << errors[0].message;
    EXPECT_EQ(errors[0].statement, "HMT01S01.Init");
    EXPECT_EQ(std::filesystem::file_size(file), size);
    // The screen never came up, so no close will dispose of it and the test deletes it.
    delete t.data();
}

// The Help menu's Tutorials bar: the tutorials of the steps table by number, titled by the first
// line of their first step; the chosen one started as the host contract has it.
TEST_F(TutorialTest, TheHelpMenuListsTheTutorialsAndStartsTheChosenOne) {
    struct Case {
        const char* what;
        std::vector<Step> steps;
        int bar;  // the bar chosen; -1: no menu is shown
        std::vector<std::string> prompts;
        bool started;
        double tutorno;
        const char* tutorde;
        const char* said;  // the beginning of the one message; "" for none
    };
    // The rows of tutorial 7 are stored first, with step 2 before step 1, yet the menu must list 3
    // before 7 and take each title from step 1, cut at its first line break. Bar 2 is therefore
    // tutorial 7, and its screen HM611S01 leads to the hint to start HM611. A first step without
    // text gives the title "Tutorial 4".
    const std::vector<Case> cases = {
        {"no tutorials", {}, -1, {}, false, 0, "", "The tutorial table holds no tutorials"},
        {"the second chosen",
         {{7, 2, "HM611S02", "later"}, {7, 1, "HM611S01", "Care classifications\r\nOpen the list"},
          {3, 1, "HM620S01", "Plant families\nThe list"}, {3, 2, "HM620S02", "The profile"}},
         2, {"Plant families", "Care classifications"}, true, 7, "Care classifications",
         "Tutorial Care classifications\n\nStart program HM611 from the Programs menu"},
        {"none chosen", {{3, 1, "HM620S01", "Plant families"}}, 0, {"Plant families"}, false, 0, "", ""},
        {"a first step without text", {{4, 1, "HM620S01", ""}}, 1, {"Tutorial 4"}, true, 4, "Tutorial 4", "Tutorial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.s.data.closeAll();
        for (const char* ext : {".dbf", ".cdx", ".fpt"}) std::filesystem::remove(env.sysDir.path() / (std::string("tutorial") + ext));
        rt::createSystemTable(env.sysDir.path(), "tutorial");
        // An initializer_list cannot be made from a vector, so the rows go in one call at a time.
        // All of them get the position of a first row, which does not matter here.
        for (const Step& st : c.steps) steps({st});
        env.dialogs->clear();
        // Cleared so that a case which starts nothing cannot pass or fail on the values of the
        // case before it.
        env.s.vars.setLogical("tutison", false);
        env.s.vars.setNumber("tutorno", 0);
        env.s.vars.setText("tutorde", "");
        // With -1 no answer is queued, as an empty table must lead to a message and not to a menu.
        // 0 stands for a menu left without a choice.
        if (c.bar >= 0) env.dialogs->menuBar(c.bar);
        // Through the menu bar, as the host adds it after the Help popup's own bars.
        QMenuBar bar;
        QMenu* help = bar.addMenu("Help");
        // The object name and the barno of the existing bar set the scene for the new one, which
        // must come after it and continue the numbering: 2 is taken, so 3 is expected.
        help->setObjectName("POPHELP");
        help->addAction("Menu Version")->setProperty("barno", 2);
        rt::addTutorialBar(env.s, &bar);
        ASSERT_EQ(help->actions().size(), 2);
        QAction* tutorials = help->actions().back();
        EXPECT_EQ(tutorials->text(), "Tutorials");
        EXPECT_EQ(tutorials->property("barno").toInt(), 3);
        tutorials->trigger();
        std::vector<std::string> prompts;
        // Messages are recorded in the same list, so the popup is picked out by its kind. Without
        // a popup prompts stays empty, which is what the first case wants.
        for (const auto& r : env.dialogs->records())
            if (r.kind == ui::ScriptedDialogs::Kind::PopupMenu) prompts = r.prompts;
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(env.s.vars.logical("tutison"), c.started);
        EXPECT_EQ(env.s.vars.number("tutorno"), c.tutorno);
        EXPECT_EQ(env.s.vars.text("tutorde"), c.tutorde);
        const auto said = texts();
        if (*c.said) {
            ASSERT_EQ(said.size(), 1u);
            // rfind with position 0 matches at the very start or not at all, so this tests how the
            // message begins and leaves the rest open.
            EXPECT_EQ(said[0].rfind(c.said, 0), 0u) << said[0];
        } else {
            EXPECT_TRUE(said.empty());
        }
        // The list is read from the table and the table closed again, so it is free for the
        // tutorial screen or the next case.
        EXPECT_FALSE(env.s.data.used("tutorial"));
        EXPECT_EQ(onDisk().find(" done"), std::string::npos);  // choosing writes nothing
    }
}

}  // namespace
