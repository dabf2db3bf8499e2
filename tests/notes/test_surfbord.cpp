// The copy-and-paste board SURFBORD over a real surfbord table: the text stored on every way out,
// byte for byte, read back by the independent reader; a table of deleted records only; a
// character the code page lacks; printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "common/errors.h"
#include "notes/SURFBORD.h"
#include "support/files.h"
#include "ui/linkedit.h"
#include "ui/report.h"
#include "ui/uitest_support.h"
#include "xbase/workarea.h"

namespace {

using namespace uitest;

// Gives every test an empty surfbord table in its own system directory, plus the helpers to open
// the board, leave it and read the file afterwards.
struct BoardTest : ::testing::Test {
    Env env;
    Driver driver;
    BoardTest() { rt::createSystemTable(env.sysDir.path(), "surfbord"); }

    // Every record of surfbord as the independent reader sees it: deleted mark and memo bytes (hex).
    std::vector<std::string> records() const {
        // The script prints live records first and deleted ones after, whatever their place in the
        // file. An empty memo reads as None and becomes an empty string. Hex keeps CR, LF and
        // outer blanks visible and holds each record on one line.
        const std::string script = "import dbfread\n"
                                   "t = dbfread.DBF(r'''" + (env.sysDir.path() / "surfbord.dbf").string() +
                                   "''', encoding='cp1252', load=True)\n"
                                   "for r in t.records: print('live', (r['SURFDATA'] or '').encode('cp1252').hex())\n"
                                   "for r in t.deleted: print('deleted', (r['SURFDATA'] or '').encode('cp1252').hex())\n";
        const auto r = testsupport::run({PYTHON3, "-c", script});
        std::vector<std::string> out;
        std::string line;
        // Error output is joined to the normal output, so a failing script shows its message in
        // the comparison instead of looking like an empty table.
        for (char ch : r.out + r.err) {
            if (ch == '\n') {
                out.push_back(line);
                line.clear();
            } else {
                line += ch;
            }
        }
        return out;
    }
    static std::string hex(const std::string& s) {
        static const char* d = "0123456789abcdef";
        std::string h;
        // The bytes are taken as unsigned because a negative char would index before the digit
        // table. A CR, 0x0D, gives "0d".
        for (unsigned char c : s) {
            h += d[c >> 4];
            h += d[c & 15];
        }
        return h;
    }
    // The three ways a user leaves the board: its Close button, Escape in the text, the close box.
    enum Way { Close, Escape, CloseBox };
    static void leave(notes::SURFBORD* b, QPlainTextEdit* box, Way way) {
        switch (way) {
            case Close: b->findChild<QPushButton*>("cmdClose")->click(); break;
            case Escape: {
                // The key goes straight to the text box and is handled before sendEvent returns,
                // so the test does not depend on keyboard focus.
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(box, &esc);
                break;
            }
            case CloseBox: b->close(); break;
        }
    }
    // Returns once the board has closed, so ACT has to leave it by one of the ways out. Records
    // are read after this, when the board has done its storing.
    void board(const std::function<void(notes::SURFBORD*)>& act) {
        driver.onShown("SURFBORD", [&](ui::Screen* sc, int) { act(static_cast<notes::SURFBORD*>(sc)); });
        (new notes::SURFBORD(env.s))->runModal();
    }
};

TEST_F(BoardTest, TextKeptOnEveryWayOutTable) {
    enum Start { Empty, One, Several, OnlyDeleted };
    // Holds what a careless store would lose: leading and trailing blanks, a tab and a CR LF
    // break.
    const std::string typed = "  pasted http://a.example/x\r\nline two\ttab  ";
    for (Start start : {Empty, One, Several, OnlyDeleted}) {
        for (Way way : {Close, Escape, CloseBox}) {
            SCOPED_TRACE(std::to_string(start) + "/" + std::to_string(way));
            // Both files go, since the memo text lives in the .fpt beside the .dbf. Each of the
            // twelve combinations then starts from a newly created table.
            std::filesystem::remove(env.sysDir.path() / "surfbord.dbf");
            std::filesystem::remove(env.sysDir.path() / "surfbord.fpt");
            rt::createSystemTable(env.sysDir.path(), "surfbord");
            std::vector<std::string> before;
            if (start == One || start == Several)
                appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("first\r\nboard ")}});
            if (start == Several) appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("second")}});
            if (start == OnlyDeleted) {
                appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("gone")}});
                // The table object lives only in this block, so it is gone before the board opens
                // the same file.
                auto t = xb::DbfTable::open(env.sysDir.path(), "surfbord");
                t->setDeleted(1, true);
            }
            QString shown;
            board([&](notes::SURFBORD* b) {
                auto* box = b->findChild<QPlainTextEdit*>("surfdata");
                shown = box->toPlainText();
                box->selectAll();
                // The box works with a plain LF between lines, so the text is typed that way; the
                // stored record must have CR LF again.
                box->insertPlainText(QString::fromStdString(typed).replace("\r\n", "\n"));
                leave(b, box, way);
            });
            // The stored CR LF appears as one LF in the box and the trailing blank is kept. With
            // no live record the board opens empty, and the deleted text "gone" is not offered.
            EXPECT_EQ(shown.toStdString(), start == One || start == Several ? "first\nboard " : "");
            EXPECT_FALSE(env.s.data.used("surfbord"));  // closed again
            const auto rows = records();
            std::vector<std::string> expected;
            // The board works on the first live record only: with several, "second" stays as it
            // was, and with none a new record is added.
            if (start == Several) expected = {"live " + hex(typed), "live " + hex("second")};
            else expected = {"live " + hex(typed)};
            // The deleted record is neither revived nor overwritten. It is expected last because
            // records() lists deleted rows after the live ones.
            if (start == OnlyDeleted) expected.push_back("deleted " + hex("gone"));
            EXPECT_EQ(rows, expected);
        }
    }
}

TEST_F(BoardTest, UntouchedTextComesBackByteForByte) {
    // Lone CR, lone LF and CR LF are mixed on purpose. The box shows all three as the same line
    // break, so text read back from it could not restore them; an untouched board has to keep the
    // stored bytes.
    const std::string stored = "  mixed\rbreaks\nand\r\nblanks \t ";
    appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S(stored)}});
    board([&](notes::SURFBORD* b) {
        // Changing this tick box must not count as editing the text.
        b->findChild<QCheckBox*>("chkLinks")->setChecked(false);
        b->findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_EQ(records(), std::vector<std::string>{"live " + hex(stored)});
}

// Each character outside code page 1252 is named once, in the order of the text and separated by a
// comma. The blank typed after them can be stored and is not listed.
const std::string kRefusal = "The characters \u0141, \U0001F339 cannot be stored in this database (code page 1252)";
const std::string kCloseUnsaved =
    "The text has not been saved\n\nDo you wish to close the board (the text will not be saved)";

// A character the table cannot hold: the suite's one message, then the choice between going back
// to edit (No, the default) and closing without saving (Yes), whichever way the board is left.
TEST_F(BoardTest, UnstorableCharacterIsRefusedThenTheUserChooses) {
    struct Case {
        Way way;
        rt::Answer answer;
        // Whether the board is still open after the attempt to leave it: No keeps it, Yes closes
        // it.
        bool stays;
    };
    const Case cases[] = {
        {Close, rt::Answer::No, true},   {Escape, rt::Answer::No, true},   {CloseBox, rt::Answer::No, true},
        {Close, rt::Answer::Yes, false}, {Escape, rt::Answer::Yes, false}, {CloseBox, rt::Answer::Yes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.way) + (c.stays ? " back to edit" : " closed unsaved"));
        std::filesystem::remove(env.sysDir.path() / "surfbord.dbf");
        std::filesystem::remove(env.sysDir.path() / "surfbord.fpt");
        rt::createSystemTable(env.sysDir.path(), "surfbord");
        appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("kept")}});
        // Messages of the case before would otherwise upset the count of two checked below.
        env.dialogs->clear();
        bool stayed = false, closedLater = false;
        QString text;
        board([&](notes::SURFBORD* b) {
            QPointer<notes::SURFBORD> alive(b);
            auto* box = b->findChild<QPlainTextEdit*>("surfdata");
            // The cursor is at the start of the stored text, so the box now reads the two
            // characters, a blank and then "kept".
            box->insertPlainText(QString::fromUtf8("\u0141\U0001F339 "));
            // The answer has to be waiting before the board is left, because the question is asked
            // while leave() is still running.
            env.dialogs->answer(c.answer);
            leave(b, box, c.way);
            // The pointer is tested first: a closed board may already be destroyed, and closing()
            // may then not be called.
            stayed = alive && !alive->closing();
            // Past this point box is used again, which is valid only while the board still exists.
            if (!stayed) return;
            text = box->toPlainText();
            // Put right, it closes and stores.
            box->setPlainText("fixed");
            b->close();
            closedLater = !alive || alive->closing();
        });
        const auto messages = env.dialogs->messages();
        // Stops here if the count is wrong, since both entries are indexed below. Two is also the
        // total for the cases that stay, so closing with "fixed" asked nothing more.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0].text, kRefusal);
        EXPECT_EQ(messages[0].icon, rt::Icon::Exclamation);
        EXPECT_EQ(messages[1].text, kCloseUnsaved);
        EXPECT_EQ(messages[1].buttons, rt::Buttons::YesNo);
        EXPECT_EQ(messages[1].defaultButton, 2);  // No: back to the board
        EXPECT_EQ(stayed, c.stays);
        EXPECT_FALSE(env.s.data.used("surfbord"));
        if (c.stays) {
            // Going back to edit leaves the whole text in the box, the refused characters
            // included.
            EXPECT_EQ(text, QString::fromUtf8("\u0141\U0001F339 kept"));
            EXPECT_TRUE(closedLater);
            EXPECT_EQ(records(), std::vector<std::string>{"live " + hex("fixed")});
        } else {
            EXPECT_EQ(records(), std::vector<std::string>{"live " + hex("kept")});  // as it was
        }
    }
    // An answer left over would mean that a question expected by the last case was never asked.
    EXPECT_EQ(env.dialogs->unusedAnswers(), 0u);
}

// The application's end closes every window first: the board asks the same, and a board kept open
// keeps the application running until it is put right.
TEST_F(BoardTest, TheApplicationsEndAsksBeforeTheBoardGoes) {
    for (rt::Answer answer : {rt::Answer::Yes, rt::Answer::No}) {
        SCOPED_TRACE(answer == rt::Answer::Yes ? "closed unsaved" : "back to edit");
        std::filesystem::remove(env.sysDir.path() / "surfbord.dbf");
        std::filesystem::remove(env.sysDir.path() / "surfbord.fpt");
        rt::createSystemTable(env.sysDir.path(), "surfbord");
        appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("kept")}});
        env.dialogs->clear();
        bool stayedAfterQuit = false;
        // The hook runs inside the board's modal loop, which itself runs inside exec() below, so
        // quit() here meets a board that is really open.
        driver.onShown("SURFBORD", [&](ui::Screen* sc, int) {
            QPointer<ui::Screen> alive(sc);
            sc->findChild<QPlainTextEdit*>("surfdata")->insertPlainText(QString::fromUtf8("\u0141\U0001F339 "));
            env.dialogs->answer(answer);
            QApplication::quit();
            // Lets whatever quit() has queued take effect before the state of the board is read.
            QApplication::processEvents();
            stayedAfterQuit = alive && !alive->closing();
            if (!stayedAfterQuit) return;
            sc->findChild<QPlainTextEdit*>("surfdata")->setPlainText("fixed");
            // With text that can be stored, the second quit closes the board without a question
            // and ends exec() with code 0.
            QApplication::quit();
        });
        // A board that never lets the application end fails the test instead of holding it up.
        QTimer stuck;
        // The timer is local to the pass, so its destruction stops it and it cannot fire during
        // the next answer's run.
        stuck.setSingleShot(true);
        // Unlike quit(), exit() asks no window. Its code 3 makes the check for 0 below fail.
        QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(3); });
        stuck.start(20000);
        // The board opens from a zero timer, so it starts only once exec() is running; quit() has
        // nothing to end before that.
        QTimer::singleShot(0, [&] { (new notes::SURFBORD(env.s))->runModal(); });
        const int exitCode = QApplication::exec();
        EXPECT_EQ(exitCode, 0);
        // Exactly one refusal and one question in both runs: the second quit, made after the text
        // was put right, adds no message.
        EXPECT_EQ(env.dialogs->texts(), (std::vector<std::string>{kRefusal, kCloseUnsaved}));
        EXPECT_EQ(stayedAfterQuit, answer == rt::Answer::No);
        EXPECT_FALSE(env.s.data.used("surfbord"));
        // No leads to the corrected text being stored, while Yes leaves the record as it was.
        EXPECT_EQ(records(), std::vector<std::string>{"live " + hex(answer == rt::Answer::No ? "fixed" : "kept")});
    }
}

TEST_F(BoardTest, PrintTakesTheTextWithoutItsOuterBlanksAndStoresItWithThem) {
    // Sends the print to a PDF file, which the test can then turn back into text.
    env.s.vars.setLogical("puPrintPdf", true);
    appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("  Rosa canina\r\nhips in autumn  ")}});
    std::string printed;
    board([&](notes::SURFBORD* b) {
        b->findChild<QPushButton*>("cmdPRINT")->click();
        // prtsurf is the work area the report reads from. It is looked at while the board is open,
        // straight after the click.
        printed = env.s.data.area("prtsurf").str("surfdata");
        EXPECT_FALSE(b->closing());
        b->findChild<QPushButton*>("cmdClose")->click();
    });
    // Only the blanks at the two ends are gone; the CR LF inside the text stays.
    EXPECT_EQ(printed, "Rosa canina\r\nhips in autumn");
    const auto pdf = ui::reportPdfFile(env.s, "surfbord");
    // The last argument, a dash, makes pdftotext write to standard output, where run() picks it
    // up.
    const std::string text = testsupport::run({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}).out;
    EXPECT_NE(text.find("Rosa canina"), std::string::npos) << text;
    EXPECT_NE(text.find("hips in autumn"), std::string::npos) << text;
    // Trimming applies to the printed copy alone: the record keeps both blanks at either end.
    EXPECT_EQ(records(), std::vector<std::string>{"live " + hex("  Rosa canina\r\nhips in autumn  ")});
}

// Print with a character the table cannot hold: the message every box gives, nothing printed, no
// row in the error log, the board open with its text.
TEST_F(BoardTest, PrintRefusesWhatTheTableCannotHoldWithTheOneMessage) {
    env.s.vars.setLogical("puPrintPdf", true);
    // With the suite's error handler installed, an error raised by the refused print would add a
    // row to errfile, which the last check counts.
    HMPROCS::installErrtrapa(env.s);
    appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("kept")}});
    bool open = false;
    board([&](notes::SURFBORD* b) {
        auto* box = b->findChild<QPlainTextEdit*>("surfdata");
        box->insertPlainText(QString::fromUtf8("\u0141\U0001F339 "));
        b->findChild<QPushButton*>("cmdPRINT")->click();
        open = !b->closing();
        EXPECT_EQ(box->toPlainText(), QString::fromUtf8("\u0141\U0001F339 kept"));
        // The refusal comes before the print table is opened, so no work area is left behind.
        EXPECT_FALSE(env.s.data.used("prtsurf"));
        // Puts the text right so that Close has nothing to refuse. Otherwise it would add a second
        // message and ask whether to close unsaved.
        box->setPlainText("kept");
        b->findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_TRUE(open);
    EXPECT_FALSE(env.s.ended);
    const auto messages = env.dialogs->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, kRefusal);
    EXPECT_EQ(messages[0].title, "Warning");
    EXPECT_EQ(messages[0].icon, rt::Icon::Exclamation);
    // The report file must not exist at all, not even an empty one from a print that was started
    // and given up.
    EXPECT_FALSE(std::filesystem::exists(ui::reportPdfFile(env.s, "surfbord")));
    EXPECT_EQ(xb::DbfTable::open(env.sysDir.path(), "errfile")->recordCount(), 0u);
}

}  // namespace
