// Text the tables' code page (cp1252) cannot hold, typed into every box of HM620 that reaches a
// table: a lookup finds nothing, a write is refused with one message before anything is written,
// the screen stays open with the text, and the application goes on (errtrapa installed, nothing in
// the error log). Characters cp1252 has are stored as its bytes.
#include <QPlainTextEdit>
#include <QTimer>

#include "common/errors.h"
#include "hm620_support.h"
#include "programs/HM620/HM020P01.h"
#include "programs/HM620/HM620S02.h"
#include "programs/HM620/HM620S04.h"
#include "programs/HM620/HM620S05.h"
#include "ui/browse.h"
#include "ui/shell.h"

using namespace hm620test;

namespace {

// Reads the whole file in binary, header included, so that comparing a copy from before an action
// with one from after it shows a change of a single byte. A file that cannot be opened gives an
// empty string.
std::string fileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stored bytes of one field of every record, in hex, by the independent reader.
std::vector<std::string> rawField(const fs::path& folder, const std::string& table, const std::string& field) {
    // raw=True keeps dbfread from decoding the text, so what is compared is the code page bytes on
    // disk. The trailing blanks that pad a field are cut before the hex is printed. Deleted
    // records are not listed.
    const std::string out = python("import dbfread\nfor r in dbfread.DBF(r'''" + (folder / (table + ".dbf")).string() +
                                   "''', raw=True):\n    print(r['" + field + "'].rstrip(b' ').hex())\n");
    std::vector<std::string> rows;
    // Cuts the output into one entry per record. A blank field prints an empty line and still
    // counts: "41\n\n" gives "41" and "". A last line without a newline is taken up to the end of
    // the text.
    for (size_t at = 0, nl; at < out.size(); at = nl + 1) {
        nl = out.find('\n', at);
        if (nl == std::string::npos) nl = out.size();
        rows.push_back(out.substr(at, nl - at));
    }
    return rows;
}

// Closes the genus browse as soon as it is up.
void closeBrowseWhenShown() {
    // A zero timer fires only when an event loop runs again, so this has to be called before the
    // click that opens the browse. That click does not return while the browse is up, and reject()
    // leaves it without choosing a genus.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<ui::BrowseWindow*>(w); b && b->isVisible()) b->reject();
    });
}

// What a run hands back for the common checks. The defaults matter: if the screen never opens, or
// closes on the action, open stays false and the test fails. The boxes are read only while the
// screen is known to be open.
struct Outcome {
    bool open = false;  // the screen was still open after the action
    QString box;        // the text of the box afterwards
    QString match;      // the match box afterwards (the search screens)
};

const QString kL = QString::fromUtf8("\u0141");           // Ł
const QString kMinus = QString::fromUtf8("\u2212");       // − (a pasted minus sign)
// In a QString this character takes two UTF-16 units, so a check that went unit by unit would
// report two halves instead of the one character the message has to name.
const QString kRose = QString::fromUtf8("\U0001F339");    // an emoji outside the basic plane
const std::string kOne = "The character \u0141 cannot be stored in this database (code page 1252)";

// Each case types its text into a real screen through its run function. The loop then applies the
// same checks to all of them: the expected messages, the screen still open with its text, both
// tables unchanged byte for byte and an empty error log.
TEST(CodePage, UnstorableTextIsRefusedOrFindsNothingAndTheApplicationGoesOn) {
    struct Case {
        const char* what;
        QString typed;
        std::function<Outcome(Env&, const QString&)> run;
        // The dialogs expected, in order. An empty list marks a pure lookup, where text that
        // cannot be stored just finds nothing and the user is not told.
        std::vector<std::string> messages;
    };
    // HM620S02 for adding, or on Rosaceae (record 1).
    auto familyWork = [](bool adding, const char* button) {
        // adding and button are captured by value because familyWork has returned long before the
        // case runs. The handler inside may capture by reference, since runModal() returns before
        // the locals go.
        return [adding, button](Env& e, const QString& typed) {
            Outcome o;
            e.driver.onShown("HM620S02", [&](ui::Screen* sc, int) {
                // The click may close the screen and even delete it. QPointer then turns null, and
                // closing() covers a screen that is on its way out but still exists.
                QPointer<ui::Screen> p(sc);
                type(sc, "family", typed);
                click(sc, button);
                o.open = p && !p->closing();
                if (o.open) o.box = ctl<QLineEdit>(sc, "family")->text();
                // Without this the modal loop in runModal() would not end and the test would hang.
                if (o.open) click(sc, "cmdClose");
            });
            // For a change the screen works on the current record of families, so the position is
            // set before the screen is built.
            if (!adding) e.s.data.area("families").go(1);
            (new hm620::HM620S02(e.s, adding))->runModal();
            return o;
        };
    };
    // HM620S04: the search box (and Go Near).
    auto selectGenus = [](bool goNear) {
        return [goNear](Env& e, const QString& typed) {
            Outcome o;
            e.driver.onShown("HM620S04", [&](ui::Screen* sc, int) {
                QPointer<ui::Screen> p(sc);
                type(sc, "txtSearch", typed);
                if (goNear) {
                    // Queued first: the click on GoNear blocks while the browse is open.
                    closeBrowseWhenShown();
                    click(sc, "GoNear");
                }
                o.open = p && !p->closing();
                if (!o.open) return;
                o.box = ctl<QLineEdit>(sc, "txtSearch")->text();
                o.match = ctl<QLineEdit>(sc, "txtMatch")->text();
                click(sc, "cmdClose");
            });
            (new hm620::HM620S04(e.s))->runModal();
            return o;
        };
    };
    // HM620S05 for the genus Abies: the New Family box, and Associate.
    auto attach = [](bool associate) {
        return [associate](Env& e, const QString& typed) {
            Outcome o;
            e.driver.onShown("HM620S05", [&](ui::Screen* sc, int) {
                QPointer<ui::Screen> p(sc);
                type(sc, "txtNewFamily", typed);
                // Read straight after typing, so that it shows what the lookup made of the text
                // and not what Change did afterwards.
                o.match = ctl<QLineEdit>(sc, "txtMatch")->text();
                if (associate) click(sc, "Change");
                o.open = p && !p->closing();
                if (!o.open) return;
                o.box = ctl<QLineEdit>(sc, "txtNewFamily")->text();
                click(sc, "cmdClose");
            });
            // Abies is the only genus, record 1. The attach screen takes the genus from the
            // current record of gendata.
            e.s.data.area("gendata").go(1);
            (new hm620::HM620S05(e.s))->runModal();
            return o;
        };
    };
    // In the second case the typed text is Łódź Ł. The ó exists in cp1252 and is not named, and Ł
    // occurs twice but is listed once, so the message reads "Ł, ź". "Ab" alone would match Abies;
    // with Ł after it the match box must be empty.
    const std::vector<Case> cases = {
        {"Add a family", kL, familyWork(true, "ADD"), {kOne}},
        {"Add: several characters, each named once", QString::fromUtf8("\u0141\u00f3d\u017a \u0141"),
         familyWork(true, "ADD"),
         {"The characters \u0141, \u017a cannot be stored in this database (code page 1252)"}},
        {"Add an emoji", "Rosa " + kRose, familyWork(true, "ADD"),
         {"The character \U0001F339 cannot be stored in this database (code page 1252)"}},
        {"Save Changes with a pasted minus sign", "Rosaceae " + kMinus, familyWork(false, "CHANGE"),
         {"The character \u2212 cannot be stored in this database (code page 1252)"}},
        {"one keystroke in the genus search", kL, selectGenus(false), {}},
        {"a genus search after letters that match", "Ab" + kL, selectGenus(false), {}},
        {"Go Near", kL, selectGenus(true), {}},
        {"the New Family box", kL, attach(false), {}},
        {"Associate with a new family", "Pinaceae" + kL, attach(true), {kOne}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Env e;
        e.family("Rosaceae", 1);
        e.genus("Abies", "U  1");
        // The screens are opened directly and not through runProgram, so the session setup, the
        // public variables and the open tables are prepared here. With errtrapa installed, an
        // error that escapes a screen shows up in errfile, which is checked below.
        ui::setRunTimeBehaviour(e.s);
        HM020P01::setpubvars(e.s);
        for (const char* t : {"families", "gendata"}) e.s.data.use(e.data(), t);
        HMPROCS::installErrtrapa(e.s);
        // Taken after the tables are opened, so that a difference can come only from the action.
        const std::string families = fileBytes(e.data() / "families.dbf");
        const std::string genera = fileBytes(e.data() / "gendata.dbf");

        const Outcome o = c.run(e, c.typed);

        EXPECT_EQ(e.texts(), c.messages);
        EXPECT_TRUE(o.open);
        EXPECT_EQ(o.box, c.typed);  // the user's text stays in the box
        // This tests something only for the search and attach screens; familyWork does not fill
        // match.
        EXPECT_TRUE(o.match.isEmpty());
        EXPECT_FALSE(e.s.ended);
        EXPECT_EQ(fileBytes(e.data() / "families.dbf"), families);
        EXPECT_EQ(fileBytes(e.data() / "gendata.dbf"), genera);
        EXPECT_TRUE(readBack(e.sysDir.path(), "errfile", {"errnum"}).empty());
        if (!c.messages.empty()) {
            EXPECT_EQ(e.dialogs->messages()[0].title, "Warning");
            EXPECT_EQ(e.dialogs->messages()[0].icon, rt::Icon::Exclamation);
        }
    }
}

// Follows accented names through both ways of adding a family, then checks the bytes on disk and a
// lookup with an accent. The setup is the same as in the test above.
TEST(CodePage, WesternAccentsAreStoredAsCp1252Bytes) {
    Env e;
    e.genus("Abies", "");
    ui::setRunTimeBehaviour(e.s);
    HM020P01::setpubvars(e.s);
    for (const char* t : {"families", "gendata"}) e.s.data.use(e.data(), t);
    HMPROCS::installErrtrapa(e.s);
    // Added on the family work screen, then through the attach screen.
    e.driver.onShown("HM620S02", [&](ui::Screen* sc, int) {
        type(sc, "family", QString::fromUtf8("Ros\u00e9ace\u00e6"));
        click(sc, "ADD");
        click(sc, "cmdClose");
    });
    (new hm620::HM620S02(e.s, true))->runModal();
    e.dialogs->answer(rt::Answer::Yes);
    e.driver.onShown("HM620S05", [&](ui::Screen* sc, int) {
        type(sc, "txtNewFamily", QString::fromUtf8("\u00d4ak"));
        click(sc, "Change");
    });
    e.s.data.area("gendata").go(1);
    (new hm620::HM620S05(e.s))->runModal();
    // In cp1252 é is E9, æ is E6 and Ô is D4, one byte each. The literals are split because a hex
    // escape takes every hex digit that follows: unsplit, the "ace" after \xe9 would be read as
    // part of the number.
    EXPECT_EQ(rawField(e.data(), "families", "FAMILY"),
              (std::vector<std::string>{hex("Ros\xe9" "ace\xe6"), hex("\xd4" "ak")}));
    // Found again by a lookup that holds the accent.
    e.dialogs->clear();
    std::string match;
    e.driver.onShown("HM620S05", [&](ui::Screen* sc, int) {
        type(sc, "txtNewFamily", QString::fromUtf8("ros\u00e9"));
        match = ctl<QLineEdit>(sc, "txtMatch")->text().toStdString();
        click(sc, "cmdClose");
    });
    (new hm620::HM620S05(e.s))->runModal();
    // The lookup ignores case, "rosé" finding "Roséaceæ", and the name comes back as Unicode: both
    // sides of the comparison are UTF-8.
    EXPECT_EQ(match, "Ros\u00e9ace\u00e6");
    EXPECT_FALSE(e.s.ended);
}

}  // namespace

namespace {

// The handlers are nested: the click on EdFamilyNote opens HM100S09 and returns only when that
// editor is closed, after which the work screen closes itself. The refused save must leave the
// editor open with its text, so that leaving it asks whether to discard.
TEST(CodePage, FamilyNotesTheTableCannotHoldStayInTheEditor) {
    Env e;
    e.family("Rosaceae", 1, "U", "old notes");
    ui::setRunTimeBehaviour(e.s);
    HM020P01::setpubvars(e.s);
    for (const char* t : {"families", "gendata", "artsourc"}) e.s.data.use(e.data(), t);
    HMPROCS::installErrtrapa(e.s);
    const std::string memo = fileBytes(e.data() / "families.fpt");
    // The ó can be stored as well, so the message names only Ł and ź.
    const QString bad = QString::fromUtf8("Roses \u2014 \u0141\u00f3d\u017a");  // the dash is in cp1252
    bool editorOpen = false;
    QString kept;
    e.driver.onShown("HM100S09", [&](ui::Screen* sc, int) {
        QPointer<ui::Screen> p(sc);
        ctl<QPlainTextEdit>(sc, "INFO")->setPlainText(bad);
        click(sc, "CHANGE");
        editorOpen = p && !p->closing();
        // If the save had closed the editor its controls could not be read; editorOpen is then
        // false and the check at the end reports it.
        if (!editorOpen) return;
        kept = ctl<QPlainTextEdit>(sc, "INFO")->toPlainText();
        e.dialogs->answer(rt::Answer::Yes);  // discard changes
        click(sc, "cmdClose");
    });
    e.driver.onShown("HM620S02", [&](ui::Screen* sc, int) {
        click(sc, "EdFamilyNote");
        click(sc, "cmdClose");
    });
    e.s.data.area("families").go(1);
    (new hm620::HM620S02(e.s, false))->runModal();
    EXPECT_TRUE(editorOpen);
    EXPECT_EQ(kept, bad);
    EXPECT_EQ(e.texts(), (std::vector<std::string>{
                             "The characters \u0141, \u017a cannot be stored in this database (code page 1252)",
                             "Discard changes?"}));
    // Notes live in the memo file, so this is the file that must be unchanged, not only the table.
    EXPECT_EQ(fileBytes(e.data() / "families.fpt"), memo);
    EXPECT_FALSE(e.s.ended);
}

}  // namespace
