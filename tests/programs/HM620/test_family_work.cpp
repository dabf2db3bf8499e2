// The family work screen HM620S02: Add, Save Changes and Delete as tables of cases, checked in the
// table files afterwards by the independent reader; the notes of the loaded family.
#include <QPlainTextEdit>
#include <QTextBrowser>

#include "hm620_support.h"
#include "programs/HM620/HM620S01.h"
#include "programs/HM620/HM620S02.h"

using namespace hm620test;

namespace {

// A row of families for makeEnv. The letter in ucode and the number in famno together identify a
// family, so one number may occur under two letters: in DeleteCases, Rosaceae with U and 1 and
// Moraceae with M and 1 are different families.
struct Fam {
    std::string name;
    double famno;
    std::string ucode = "U";
    bool deleted = false;
};

// familycd is the family's letter followed by its number right-aligned in three columns: U and 1
// give "U  1", U and 11 give "U 11". An empty string is a genus without a family.
struct Gen {
    std::string name, familycd;
};

// A fresh program environment with these families and genera.
std::unique_ptr<Env> makeEnv(const std::vector<Fam>& fams, const std::vector<Gen>& gens = {}) {
    auto e = std::make_unique<Env>();
    // The cases compare the whole list of dialog texts and many expect it empty, so a notice shown
    // when the list first opens would fail them; this row has to be in place before the program
    // starts.
    uitest::appendRow(e->sysDir.path(), "proglog", {{"PROGNAME", S("HM620")}, {"OKVERSION", N(6)}});
    for (const auto& f : fams) {
        uint32_t r = e->family(f.name, f.famno, f.ucode);
        // The record is added first and deleted afterwards, so the table really contains a deleted
        // record and a case can show that its number no longer counts.
        if (f.deleted) e->deleteRecord("families", r);
    }
    for (const auto& g : gens) e->genus(g.name, g.familycd);
    return e;
}

// Opens HM620S02 from the list (adding, or on list row ROW) and runs ACT on it; the screen and the
// list are closed afterwards.
void work(Env& e, bool adding, int row, const std::function<void(hm620::HM620S02*)>& act) {
    // Both handlers are registered before the program starts and hold references to act and the
    // other arguments. That is sound because runProgram returns within this call, after the list
    // has closed. n counts the showings of a screen; later ones are left alone.
    e.driver.onShown("HM620S02", [&](ui::Screen* sc, int n) {
        if (n != 1) return;
        act(static_cast<hm620::HM620S02*>(sc));
        // Save Changes and Delete can close the screen themselves, so Close is pressed only while
        // it is still open.
        if (!sc->closing()) click(sc, "cmdClose");
    });
    e.driver.onShown("HM620S01", [&](ui::Screen* sc, int n) {
        if (n != 1) return;
        if (adding) {
            // row plays no part when adding; those callers pass 0.
            click(sc, "ADDnew");
        } else {
            // row counts from 1 in the list as displayed, which is sorted by name, and is not a
            // record number: in SaveChangesCases Rosaceae is record 1 but list row 2.
            selectRow(sc, "BMindx", row);
            click(sc, "EDITfamily");
        }
        if (!sc->closing()) click(sc, "cmdClose");
    });
    ui::runProgram<hm620::HM620S01>(e.s);
}

// A new family gets the highest undeleted number plus one: 1, 2 and 5 give 6 without filling the
// gap, and with 6 deleted and 1 left the next is 2. A name is a duplicate regardless of letter
// case and surrounding blanks, but it has to match in full, so Ros is accepted beside Rosaceae.
TEST(FamilyWork, AddCases) {
    struct Case {
        const char* what;
        std::vector<Fam> existing;
        // Decides the letter stored with the new family: M when true, U when false. Existing
        // families keep theirs.
        bool plumoguy;
        QString typed;
        std::vector<std::string> messages;
        std::vector<std::string> after;  // families as read back: name|famno|ucode
        bool changing;                    // the screen switched to changing
    };
    // The last case stands at the upper limit: 999 fills the three columns that a genus's family
    // code has for the number, and 999 + 1 = 1000 would not fit, so Add refuses and writes
    // nothing.
    const std::vector<Case> cases = {
        {"first family of an empty table", {}, false, "Rosaceae", {}, {"Rosaceae|1|U"}, true},
        {"next number", {{"A", 1}, {"B", 2}, {"C", 5}}, false, "D", {}, {"A|1|U", "B|2|U", "C|5|U", "D|6|U"}, true},
        {"maker's letter", {{"A", 1}}, true, "Pinaceae", {}, {"A|1|U", "Pinaceae|2|M"}, true},
        {"a deleted highest number is given again", {{"A", 1}, {"B", 6, "U", true}}, false, "C", {},
         {"A|1|U", "C|2|U"}, true},
        {"blank", {{"A", 1}}, false, "   ", {"Family cannot be blank"}, {"A|1|U"}, false},
        {"duplicate ignoring case", {{"Rosaceae", 1}}, false, "ROSACEAE", {"This Family already exists"},
         {"Rosaceae|1|U"}, false},
        {"duplicate but for trailing blanks", {{"Rosaceae", 1}}, false, "rosaceae  ",
         {"This Family already exists"}, {"Rosaceae|1|U"}, false},
        {"duplicate but for leading blanks", {{"Rosaceae", 1}}, false, "  Rosaceae",
         {"This Family already exists"}, {"Rosaceae|1|U"}, false},
        {"duplicate but for a no-break blank", {{"Rosaceae", 1}}, false, "Rosaceae\u00A0",
         {"This Family already exists"}, {"Rosaceae|1|U"}, false},
        {"a new name is stored without surrounding blanks", {{"Rosaceae", 1}}, false, "  Pinaceae ", {},
         {"Rosaceae|1|U", "Pinaceae|2|U"}, true},
        {"a beginning of an existing name is a new name", {{"Rosaceae", 1}}, false, "Ros", {},
         {"Rosaceae|1|U", "Ros|2|U"}, true},
        {"number 999 is the last", {{"Last", 999}}, false, "More",
         {"No more Family numbers are available\n\n999 is the highest Family number"}, {"Last|999|U"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = makeEnv(c.existing);
        e->s.vars.setLogical("plumoguy", c.plumoguy);
        bool changing = false;
        std::string mode;
        work(*e, true, 0, [&](hm620::HM620S02* sc) {
            type(sc, "family", c.typed);
            click(sc, "ADD");
            // isVisibleTo asks whether the button would show if the screen did, so the result does
            // not depend on the window itself being visible. After a successful Add the screen
            // stays open, with Save Changes in place of Add.
            changing = ctl<QPushButton>(sc, "CHANGE")->isVisibleTo(sc) && !ctl<QPushButton>(sc, "ADD")->isVisibleTo(sc);
            mode = ctl<QLineEdit>(sc, "modemsg")->text().toStdString();
            // The session's exact setting has to read false after the click whichever way it
            // ended, added or refused.
            EXPECT_FALSE(e->s.data.settings.exact);
        });
        EXPECT_EQ(e->texts(), c.messages);
        // The records are compared in file order, so an added family is expected last whatever its
        // place in the alphabet.
        EXPECT_EQ(e->families(), c.after);
        EXPECT_EQ(changing, c.changing);
        EXPECT_EQ(mode, c.changing ? "Changing a Family Profile" : "Adding a new FAMILY profile");
        if (!c.messages.empty()) {
            // A refused case has a single message, so the last dialog is the refusal itself. A
            // blank name has its own title; a duplicate and exhausted numbers share the other.
            const auto m = e->dialogs->messages().back();
            EXPECT_EQ(m.icon, rt::Icon::Exclamation);
            EXPECT_EQ(m.title, c.messages[0] == "Family cannot be blank" ? "Warning" : "Warning:- Cannot Add");
        }
    }
}

// The duplicate test looks at the other families: ROSACEAE typed over Rosaceae is saved, while
// pinaceae is refused because another record has that name. A refused save leaves the table as it
// was and the screen open; a successful one closes the screen.
TEST(FamilyWork, SaveChangesCases) {
    // List rows: Pinaceae (1), Rosaceae (2).
    struct Case {
        const char* what;
        QString typed;
        std::vector<std::string> messages;
        std::vector<std::string> after;
        bool closed;
    };
    const std::vector<Case> cases = {
        {"new name", "Rosales", {}, {"Rosales|1|U", "Pinaceae|2|U"}, true},
        {"surrounding blanks are not stored", "  Rosales  ", {}, {"Rosales|1|U", "Pinaceae|2|U"}, true},
        {"another family's name after leading blanks", " Pinaceae", {"This Family already exists"},
         {"Rosaceae|1|U", "Pinaceae|2|U"}, false},
        {"case alone is not tested", "ROSACEAE", {}, {"ROSACEAE|1|U", "Pinaceae|2|U"}, true},
        {"blank", "", {"Family cannot be blank"}, {"Rosaceae|1|U", "Pinaceae|2|U"}, false},
        {"another family's name in another case", "pinaceae", {"This Family already exists"},
         {"Rosaceae|1|U", "Pinaceae|2|U"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = makeEnv({{"Rosaceae", 1}, {"Pinaceae", 2}}, {{"Rosa", "U  1"}});
        bool closed = false;
        work(*e, false, 2, [&](hm620::HM620S02* sc) {
            EXPECT_EQ(ctl<QLineEdit>(sc, "family")->text(), "Rosaceae");
            type(sc, "family", c.typed);
            click(sc, "CHANGE");
            // Read inside the callback, because work then presses Close on a screen left open and
            // a later reading could not tell a refusal from a save.
            closed = sc->closing();
            EXPECT_FALSE(e->s.data.settings.exact);
        });
        EXPECT_EQ(e->texts(), c.messages);
        EXPECT_EQ(e->families(), c.after);
        EXPECT_EQ(e->genera(), std::vector<std::string>{"Rosa|U  1"});  // the code stays: genera stay with it
        EXPECT_EQ(closed, c.closed);
    }
}

// Yes removes the family and blanks the code in its genera, whose own records stay; No writes
// nothing. A name edited beyond its letter case stops Delete before the question is asked, so that
// case queues no answer.
TEST(FamilyWork, DeleteCases) {
    // Family U 1 has three genera; codes that only begin alike, or share the number, are others'.
    const std::vector<Gen> genera = {{"Rosa", "U  1"}, {"Malus", "U  1"}, {"Pyrus", "U  1"},
                                     {"Abies", "U 11"}, {"Morus", "M  1"}, {"Acer", ""}};
    // The 3 counts Rosa, Malus and Pyrus, whose code is exactly "U  1"; going by the number alone
    // would add Morus and give 4. A family without genera gets the last sentence as its whole
    // question.
    const std::string question3 =
        "There are 3 Genera using this Family description\n\n"
        "If you delete this record, these Genera will lose their Family definition\n\n"
        "Consider giving the Genera a correct Family name\n\n"
        "Are you sure you wish to delete this record ?";
    const std::vector<std::string> untouched = {"Rosa|U  1", "Malus|U  1", "Pyrus|U  1", "Abies|U 11", "Morus|M  1", "Acer|"};
    const std::vector<std::string> unlinked = {"Rosa|", "Malus|", "Pyrus|", "Abies|U 11", "Morus|M  1", "Acer|"};
    const std::vector<std::string> all = {"Rosaceae|1|U", "Pinaceae|11|U", "Moraceae|1|M", "Zamiaceae|7|U"};
    struct Case {
        const char* what;
        int row;  // Moraceae, Pinaceae, Rosaceae, Zamiaceae
        // Empty leaves the box as loaded, unlike in SaveChangesCases, where an empty string is
        // typed and clears the name.
        QString typed;
        std::vector<rt::Answer> answers;
        std::vector<std::string> messages;
        std::vector<std::string> families, genera;
    };
    const std::vector<Case> cases = {
        {"three genera, Yes", 3, "", {rt::Answer::Yes}, {question3}, {"Pinaceae|11|U", "Moraceae|1|M", "Zamiaceae|7|U"}, unlinked},
        {"three genera, No", 3, "", {rt::Answer::No}, {question3}, all, untouched},
        {"a change of case alone may be deleted", 3, "ROSACEAE", {rt::Answer::Yes}, {question3},
         {"Pinaceae|11|U", "Moraceae|1|M", "Zamiaceae|7|U"}, unlinked},
        {"no genera", 4, "", {rt::Answer::Yes}, {"Are you sure you wish to delete this record ?"},
         {"Rosaceae|1|U", "Pinaceae|11|U", "Moraceae|1|M"}, untouched},
        {"name edited first", 3, "Rosales", {},
         {"Do NOT change a profile before attempting to delete a record\n\nYou cannot be sure what you are "
          "going to delete\n\nIf you wish to delete this record, Press Escape button and try again"},
         all, untouched},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = makeEnv({{"Rosaceae", 1}, {"Pinaceae", 11}, {"Moraceae", 1, "M"}, {"Zamiaceae", 7}}, genera);
        // Queued before the program runs, because the question comes up during the click on DELETE
        // and needs its answer before that click can return.
        for (auto a : c.answers) e->dialogs->answer(a);
        work(*e, false, c.row, [&](hm620::HM620S02* sc) {
            if (!c.typed.isEmpty()) type(sc, "family", c.typed);
            click(sc, "DELETE");
            EXPECT_FALSE(e->s.data.settings.exact);
        });
        EXPECT_EQ(e->texts(), c.messages);
        EXPECT_EQ(e->families(), c.families);
        EXPECT_EQ(e->genera(), c.genera);
        if (!c.answers.empty()) {
            const auto q = e->dialogs->messages().front();
            EXPECT_EQ(q.buttons, rt::Buttons::YesNo);
            // The second of the two buttons is No, so accepting the default does not delete
            // anything.
            EXPECT_EQ(q.defaultButton, 2);
            EXPECT_EQ(q.title, "Warning");
        }
    }
}

TEST(FamilyWork, AddedFamilyCanBeDeletedAndTheListSelectionMovesToRowOne) {
    auto e = makeEnv({{"Aceraceae", 1}});
    e->dialogs->answer(rt::Answer::Yes);
    // Starts at a value that is no row, so the final check fails if the list's handler does not
    // get as far as reading the selection.
    int selectedAfter = -1;
    e->driver.onShown("HM620S02", [&](ui::Screen* sc, int n) {
        if (n == 1) {  // adding
            type(sc, "family", "Zygophyllaceae");
            click(sc, "ADD");
            // No Close follows, because a confirmed Delete closes the screen and control goes back
            // to the list's click on ADDnew.
            click(sc, "DELETE");
        }
    });
    e->driver.onShown("HM620S01", [&](ui::Screen* sc, int n) {
        click(sc, "ADDnew");
        EXPECT_EQ(rows(sc, "BMindx"), (QStringList{"Aceraceae"}));
        // Delete the last family of the list through Edit: the selection goes to row 1.
        selectRow(sc, "BMindx", 1);
        // Set up from within the list's handler, before the click that opens the work screen a
        // second time; the handler above acts on the first showing alone.
        e->driver.onShown("HM620S02", [&](ui::Screen* s2, int) { click(s2, "DELETE"); });
        e->dialogs->answer(rt::Answer::Yes);
        click(sc, "EDITfamily");
        selectedAfter = static_cast<hm620::HM620S01*>(sc)->selectedRow();
        // With no family left the list shows the single row None, so the selected row 1 is then
        // this placeholder and not a family.
        EXPECT_EQ(rows(sc, "BMindx"), QStringList{"None"});
        click(sc, "cmdClose");
    });
    ui::runProgram<hm620::HM620S01>(e->s);
    EXPECT_TRUE(e->families().empty());
    EXPECT_EQ(selectedAfter, 1);
}

// A name added with blanks around it is stored trimmed; the box and the loaded name then hold the
// stored text, so Delete right after is no change of the profile and deletes the new family.
TEST(FamilyWork, AfterAddTheBoxHoldsTheStoredName) {
    auto e = makeEnv({{"Aceraceae", 1}});
    e->dialogs->answer(rt::Answer::Yes);
    QString box;
    std::string loaded;
    work(*e, true, 0, [&](hm620::HM620S02* sc) {
        type(sc, "family", QString::fromUtf8("  Zygophyllaceae\u00A0"));
        click(sc, "ADD");
        box = ctl<QLineEdit>(sc, "family")->text();
        // The loaded name may come padded with trailing blanks, hence the rtrim. The box is
        // compared as it stands, so it must already be free of the blanks that were typed.
        loaded = xb::rtrim(sc->ofamily());
        click(sc, "DELETE");
        EXPECT_TRUE(sc->closing());
    });
    EXPECT_EQ(box, "Zygophyllaceae");
    EXPECT_EQ(loaded, "Zygophyllaceae");
    // If the box and the loaded name differed, the text here would be the warning against changing
    // a profile before deleting it, and the new family would still be in the table.
    EXPECT_EQ(e->texts(), std::vector<std::string>{"Are you sure you wish to delete this record ?"});
    EXPECT_EQ(e->families(), std::vector<std::string>{"Aceraceae|1|U"});
}

// A refused new name used to leave the current record of families on the other family; the notes
// must still go to the family the screen loaded.
TEST(FamilyWork, RefusedSaveThenEditNotesEditsTheLoadedFamily) {
    // Fam has no notes, so the families are added here one by one; Rosaceae is record 1 and list
    // row 2.
    auto e = makeEnv({});
    e->family("Rosaceae", 1, "U", "rose notes");
    e->family("Pinaceae", 2, "U", "pine notes");
    std::string heading;
    e->driver.onShown("HM100S09", [&](ui::Screen* ed, int) {
        heading = ctl<QLineEdit>(ed, "PLNAME")->text().toStdString();
        auto* info = ctl<QPlainTextEdit>(ed, "INFO");
        EXPECT_EQ(info->toPlainText(), "rose notes");
        // insertPlainText writes at the cursor, so the cursor goes to the end first to get "rose
        // notes and more".
        info->moveCursor(QTextCursor::End);
        info->insertPlainText(" and more");
        click(ed, "CHANGE");
    });
    std::string shown;
    work(*e, false, 2, [&](hm620::HM620S02* sc) {
        type(sc, "family", "PINACEAE");
        click(sc, "CHANGE");  // refused: the name is another family's
        click(sc, "EdFamilyNote");
        // Read after the editor has closed, which shows that the work screen took over the saved
        // text.
        shown = ctl<QTextBrowser>(sc, "FAMnotes")->toPlainText().toStdString();
    });
    EXPECT_EQ(e->texts(), std::vector<std::string>{"This Family already exists"});
    EXPECT_EQ(heading, "Family Name:- Rosaceae");
    EXPECT_EQ(shown, "rose notes and more");
    EXPECT_EQ(readBack(e->data(), "families", {"family", "famnotes"}),
              (std::vector<std::string>{"Rosaceae|" + hex("rose notes and more"), "Pinaceae|" + hex("pine notes")}));
}

// Another user works on families while the work screen is open (another user deleting or renaming
// the family used to be the fault of Save Changes alone): Save Changes, Delete and the notes write
// only while the family stands as it was loaded, under its lock; otherwise the notice, nothing written
// (no genus loses its family) and the list filled again. A family added at the very moment of the
// write is a duplicate.
TEST(FamilyWork, AnotherUserMeanwhile) {
    // Written: the change is stored and the screen closes. Gone: the family is no longer as
    // loaded, nothing is written, the screen closes and the list is refilled. Refused: the name is
    // a duplicate, and the screen stays open for another try.
    enum Outcome { Written, Gone, Refused };
    struct Case {
        const char* what;
        std::vector<std::string> xbtool;  // what the other user did to families before the button
        // This reaches a moment that xbtool cannot: the name is still free when the button is
        // pressed and is taken by the time the lock is granted, so a duplicate test made only
        // before the lock would miss it.
        xb::ValueMap locking;             // or the family they add while this write waits for the lock
        bool adding;
        const char* typed;  // null: left as loaded
        const char* button;
        std::vector<rt::Answer> answers;
        Outcome outcome;
        std::string message;  // the refusal
        std::vector<std::string> families;
    };
    const std::string pinaceae = "Pinaceae|2|U";
    const xb::ValueMap rosales{{"FAMILY", S("Rosales")}, {"FAMNO", N(3)}, {"UCODE", S("U")}};
    // Record 1 is Rosaceae, the family the screen has loaded. In the Add case the other user's
    // Rosales also takes number 3, the one that 2 + 1 would have given the new family, and differs
    // from the typed rosales only in its capital.
    const std::vector<Case> cases = {
        {"deleted, Save Changes", {"delete", "1"}, {}, false, "Rosales", "CHANGE", {}, Gone, "", {pinaceae}},
        {"renamed, Save Changes", {"replace", "1", "FAMILY=Rosidae"}, {}, false, "Rosales", "CHANGE", {}, Gone, "",
         {"Rosidae|1|U", pinaceae}},
        {"re-cased: letter case counts in a family", {"replace", "1", "FAMILY=ROSACEAE"}, {}, false, "Rosales", "CHANGE",
         {}, Gone, "", {"ROSACEAE|1|U", pinaceae}},
        {"only its notes changed: the family stands", {"replace", "1", "FAMNOTES=new notes"}, {}, false, "Rosales",
         "CHANGE", {}, Written, "", {"Rosales|1|U", pinaceae}},
        {"deleted, Delete", {"delete", "1"}, {}, false, nullptr, "DELETE", {rt::Answer::Yes}, Gone, "", {pinaceae}},
        {"renamed, Delete", {"replace", "1", "FAMILY=Rosidae"}, {}, false, nullptr, "DELETE", {rt::Answer::Yes}, Gone, "",
         {"Rosidae|1|U", pinaceae}},
        {"deleted, notes saved", {"delete", "1"}, {}, false, nullptr, "EdFamilyNote", {}, Gone, "", {pinaceae}},
        {"the new name added at the moment of Save Changes", {}, rosales, false, "Rosales", "CHANGE", {}, Refused,
         "This Family already exists", {"Rosaceae|1|U", pinaceae, "Rosales|3|U"}},
        {"the same family added at the moment of Add", {}, rosales, true, "rosales", "ADD", {}, Refused,
         "This Family already exists", {"Rosaceae|1|U", pinaceae, "Rosales|3|U"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = makeEnv({}, {{"Rosa", "U  1"}});
        e->family("Rosaceae", 1, "U", "rose notes");
        e->family("Pinaceae", 2);
        std::unique_ptr<LockingUser> other;
        // Declared after the environment and so destroyed before it, while the data folder it
        // works on still exists.
        if (!c.locking.empty()) other = std::make_unique<LockingUser>(e->data(), "families", c.locking);
        for (auto a : c.answers) e->dialogs->answer(a);
        bool stayedOpen = false;
        std::unique_ptr<Files> meanwhile;
        QStringList listed;
        e->driver.onShown("HM100S09", [&](ui::Screen* ed, int) {
            ctl<QPlainTextEdit>(ed, "INFO")->insertPlainText("more ");
            click(ed, "CHANGE");
        });
        e->driver.onShown("HM620S02", [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            // The order matters: the screen has loaded the family, then the other user changes it,
            // then the files are recorded. The other user's change is thus part of the recorded
            // state and is not taken for a write by this program.
            if (!c.xbtool.empty()) otherUser(e->data(), "families", c.xbtool);
            meanwhile = std::make_unique<Files>(e->data());
            if (c.typed) type(sc, "family", c.typed);
            if (other) other->start();
            click(sc, c.button);
            stayedOpen = !sc->closing();
            if (stayedOpen) click(sc, "cmdClose");
        });
        e->driver.onShown("HM620S01", [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            if (c.adding) {
                click(sc, "ADDnew");
            } else {
                selectRow(sc, "BMindx", 2);  // Rosaceae
                click(sc, "EDITfamily");
            }
            // Read once the work screen has returned control, so it shows whether the list was
            // filled again.
            listed = rows(sc, "BMindx");
            if (!sc->closing()) click(sc, "cmdClose");
        });
        ui::runProgram<hm620::HM620S01>(e->s);
        // Waits for the other user to finish before the tables are read back.
        if (other) {
            EXPECT_EQ(other->join(), 0);
        }
        EXPECT_EQ(e->families(), c.families);
        EXPECT_EQ(e->genera(), std::vector<std::string>{"Rosa|U  1"});
        EXPECT_EQ(stayedOpen, c.outcome == Refused);
        expectMeanwhileOutcome(*e->dialogs, "families", c.outcome == Gone, meanwhile.get(),
                               c.outcome == Refused ? &c.message : nullptr, c.adding);
        if (c.outcome != Refused) {
            // The list shows the families as they are now.
            QStringList now;
            // The expected names are cut from the table rows: "Pinaceae|2|U" gives Pinaceae. The
            // rows are in record order, with Rosidae before Pinaceae, so they are sorted by name
            // before being compared with the list.
            for (const std::string& f : c.families) now << QString::fromStdString(f.substr(0, f.find('|')));
            now.sort(Qt::CaseInsensitive);
            EXPECT_EQ(listed, now);
        }
        for (const char* t : {"families", "gendata"}) expectChecked(e->data(), t);
    }
}

}  // namespace
