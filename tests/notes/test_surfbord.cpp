// The copy-and-paste board SURFBORD over a real surfbord table: the text stored on every way out,
// byte for byte, read back by the independent reader; a table of deleted records only; a
// character the code page lacks; printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include "notes/SURFBORD.h"
#include "support/files.h"
#include "ui/linkedit.h"
#include "ui/report.h"
#include "ui/uitest_support.h"
#include "xbase/workarea.h"

namespace {

using namespace uitest;

// Puts text on the board, leaves it in various ways and compares what the surfbord table then
// holds, byte for byte. The constructor creates the table; board() registers the test's lambda and
// then opens the board modally, so the lambda must close it or the call does not return. records()
// reads the files back through Python's dbfread, not through the program's own table code, so an
// error made alike in writing and reading cannot hide. Memos are compared as hex.
struct BoardTest : ::testing::Test {
    Env env;
    Driver driver;
    BoardTest() { rt::createSystemTable(env.sysDir.path(), "surfbord"); }

    // Every record of surfbord as the independent reader sees it: deleted mark and memo bytes (hex).
    std::vector<std::string> records() const {
        // load=True reads the records into lists. Live ones are printed first and deleted ones
        // after, whatever their order in the table. Hex keeps line breaks inside a memo from
        // splitting the output line, and a missing memo counts as empty.
        const std::string script = "import dbfread\n"
                                   "t = dbfread.DBF(r'''" + (env.sysDir.path() / "surfbord.dbf").string() +
                                   "''', encoding='cp1252', load=True)\n"
                                   "for r in t.records: print('live', (r['SURFDATA'] or '').encode('cp1252').hex())\n"
                                   "for r in t.deleted: print('deleted', (r['SURFDATA'] or '').encode('cp1252').hex())\n";
        const auto r = testsupport::run({PYTHON3, "-c", script});
        std::vector<std::string> out;
        std::string line;
        // Error output is joined on, so a failing script shows its traceback in the comparison
        // instead of an unexplained empty list.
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
        // unsigned char matters: a plain char above 127 may be negative and would index outside
        // the digits. The digits are lower case to match Python's hex(); a tab gives "09".
        for (unsigned char c : s) {
            h += d[c >> 4];
            h += d[c & 15];
        }
        return h;
    }
    void board(const std::function<void(notes::SURFBORD*)>& act) {
        driver.onShown("SURFBORD", [&](ui::Screen* sc, int) { act(static_cast<notes::SURFBORD*>(sc)); });
        (new notes::SURFBORD(env.s))->runModal();
    }
};

// Four starting tables times three ways out, twelve runs in all. Whichever way is taken, the text
// must be stored.
TEST_F(BoardTest, TextKeptOnEveryWayOutTable) {
    enum Start { Empty, One, Several, OnlyDeleted };
    enum Way { Close, Escape, CloseBox };
    const std::string typed = "  pasted http://a.example/x\r\nline two\ttab  ";
    for (Start start : {Empty, One, Several, OnlyDeleted}) {
        for (Way way : {Close, Escape, CloseBox}) {
            SCOPED_TRACE(std::to_string(start) + "/" + std::to_string(way));
            // The memo file goes with the table, so no run starts with memos left by the one
            // before.
            std::filesystem::remove(env.sysDir.path() / "surfbord.dbf");
            std::filesystem::remove(env.sysDir.path() / "surfbord.fpt");
            rt::createSystemTable(env.sysDir.path(), "surfbord");
            std::vector<std::string> before;
            if (start == One || start == Several)
                appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("first\r\nboard ")}});
            if (start == Several) appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("second")}});
            if (start == OnlyDeleted) {
                appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("gone")}});
                // The table object goes out of scope with this block, before the board opens the
                // same files.
                auto t = xb::DbfTable::open(env.sysDir.path(), "surfbord");
                t->setDeleted(1, true);
            }
            QString shown;
            board([&](notes::SURFBORD* b) {
                auto* box = b->findChild<QPlainTextEdit*>("surfdata");
                shown = box->toPlainText();
                box->selectAll();
                // The box works with bare LF, while the expected record has CR LF: the board must
                // put the CR back on storing.
                box->insertPlainText(QString::fromStdString(typed).replace("\r\n", "\n"));
                switch (way) {
                    case Close: b->findChild<QPushButton*>("cmdClose")->click(); break;
                    case Escape: {
                        // Sent to the text box, where the focus would be while typing, so Escape
                        // has to close the board from there too.
                        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                        QApplication::sendEvent(box, &esc);
                        break;
                    }
                    case CloseBox: b->close(); break;
                }
            });
            EXPECT_EQ(shown.toStdString(), start == One || start == Several ? "first\nboard " : "");
            EXPECT_FALSE(env.s.data.used("surfbord"));  // closed again
            const auto rows = records();
            std::vector<std::string> expected;
            // Only the first live record takes the text; the second stays as it was. With no live
            // record a new one is added, and a deleted one is neither revived nor overwritten.
            if (start == Several) expected = {"live " + hex(typed), "live " + hex("second")};
            else expected = {"live " + hex(typed)};
            if (start == OnlyDeleted) expected.push_back("deleted " + hex("gone"));
            EXPECT_EQ(rows, expected);
        }
    }
}

// Holds a lone CR, a lone LF, a CR LF and outer blanks, none of which may be evened out. Switching
// the links off must not count as a change to the text either.
TEST_F(BoardTest, UntouchedTextComesBackByteForByte) {
    const std::string stored = "  mixed\rbreaks\nand\r\nblanks \t ";
    appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S(stored)}});
    board([&](notes::SURFBORD* b) {
        b->findChild<QCheckBox*>("chkLinks")->setChecked(false);
        b->findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_EQ(records(), std::vector<std::string>{"live " + hex(stored)});
}

// Neither character exists in code page 1252, so closing must stop with a message instead of
// storing substitutes. The second takes two QChars, yet is named as one character.
TEST_F(BoardTest, UnstorableCharacterIsRefusedAndTheBoardStaysOpen) {
    appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("kept")}});
    bool stayed = false;
    QString text;
    board([&](notes::SURFBORD* b) {
        auto* box = b->findChild<QPlainTextEdit*>("surfdata");
        box->insertPlainText(QString::fromUtf8("\u0141\U0001F339 "));
        b->findChild<QPushButton*>("cmdClose")->click();
        stayed = !b->closing();
        text = box->toPlainText();
        EXPECT_EQ(env.dialogs->texts(),
                  std::vector<std::string>{"The characters \u0141, \U0001F339 cannot be stored in this database (code page 1252)"});
        // Put right, it closes and stores.
        box->setPlainText("fixed");
        b->close();
    });
    EXPECT_TRUE(stayed);
    // The insertion went in at the start, and the refusal left both it and the old text in the
    // box.
    EXPECT_EQ(text, QString::fromUtf8("\u0141\U0001F339 kept"));
    EXPECT_EQ(records(), std::vector<std::string>{"live " + hex("fixed")});
}

// Printing works on a trimmed copy in prtsurf; the board's own text keeps its blanks and is stored
// with them on closing.
TEST_F(BoardTest, PrintTakesTheTextWithoutItsOuterBlanksAndStoresItWithThem) {
    env.s.vars.setLogical("puPrintPdf", true);
    appendRow(env.sysDir.path(), "surfbord", {{"SURFDATA", S("  Rosa canina\r\nhips in autumn  ")}});
    std::string printed;
    board([&](notes::SURFBORD* b) {
        b->findChild<QPushButton*>("cmdPRINT")->click();
        printed = env.s.data.area("prtsurf").str("surfdata");
        EXPECT_FALSE(b->closing());
        b->findChild<QPushButton*>("cmdClose")->click();
    });
    EXPECT_EQ(printed, "Rosa canina\r\nhips in autumn");
    const auto pdf = ui::reportPdfFile(env.s, "surfbord");
    // The "-" sends the extracted text to standard output. The checks look for phrases within it,
    // because -layout adds blanks to keep positions on the page.
    const std::string text = testsupport::run({"/usr/bin/pdftotext", "-layout", pdf.string(), "-"}).out;
    EXPECT_NE(text.find("Rosa canina"), std::string::npos) << text;
    EXPECT_NE(text.find("hips in autumn"), std::string::npos) << text;
    EXPECT_EQ(records(), std::vector<std::string>{"live " + hex("  Rosa canina\r\nhips in autumn  ")});
}

}  // namespace
