// The notes editor HM100S09 driven through its controls: find forward and back, the find Paste with
// its halves rule, the heading of each mode, the ways out, printing, and the memo's bytes.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "notes/HM004R04.h"
#include "notes/HM100S09.h"
#include "plantdata/catalog.h"
#include "plantdata/dbcreate.h"
#include "support/pdf.h"
#include "notes_fixture.h"
#include "xbase/workarea.h"

namespace {

using namespace uitest;

// GoogleTest builds a new fixture for each TEST_F, so variables, tables, dialog messages and
// queued answers start afresh per test but are shared by all rows of a table inside one. That is
// why the loops below clear the dialogs or set the variables again before they look at a result.
struct EditorTest : ::testing::Test {
    Env env;
    Driver driver;

    // Opens the editor on NOTES in MODE and runs ACT on it; closes it afterwards when still open
    // (answering Yes should it ask).
    void edit(const std::string& notes, const std::function<void(notes::HM100S09*)>& act,
              const QString& mode = "Family") {
        notestest::runEditor(env, driver, notes, act, mode);
    }
    static QPlainTextEdit* info(QWidget* ed) { return ed->findChild<QPlainTextEdit*>("INFO"); }
    static QLineEdit* box(QWidget* ed, const char* name) { return ed->findChild<QLineEdit*>(name); }
    // NAME must be the object name of a button inside the editor, because the lookup result is
    // used unchecked. Looking for QAbstractButton lets one helper serve buttons of whatever class.
    static void click(QWidget* ed, const char* name) { ed->findChild<QAbstractButton*>(name)->click(); }
};

// Positions count the memo's own characters: the CR LF at 9 is two of them.
const std::string kFindText = "rosa Rosa\r\nred rose\rROSA  ";

// One editor stays open for all rows, so each row sets its own caret, Find text and message list.
// A forward search from 0 starts at character 2, which passes over the "rosa" at 0 and lands on
// the "Rosa" at 5. A backward search from 0 starts at the end of the trimmed notes and lands on
// the "ROSA" at 20.
TEST_F(EditorTest, FindTable) {
    struct Case {
        const char* what;
        bool forward;
        int caret;
        QString typed;
        int found;     // raw start of the match selected, -1 for the not-found notice
        // Compared only in rows that find nothing, where the caret must stay where it was put; in
        // the other rows it repeats the found position.
        int caretAfter;
        QString boxAfter;
    };
    const std::vector<Case> cases = {
        {"from the start the first two characters are skipped", true, 0, "rosa", 5, 5, "rosa"},
        {"a selected match is not found again", true, 5, "rosa", 20, 20, "rosa"},
        {"no wrap to the start", true, 20, "rosa", -1, 20, "rosa"},
        {"a match after the CR LF", true, 8, "ROSE", 15, 15, "ROSE"},
        {"the find text is trimmed, and so is the box", true, 0, "  red ", 11, 11, "red"},
        {"an empty find text", true, 3, "   ", -1, 3, ""},
        {"backward from the start covers the trimmed notes", false, 0, "rosa", 20, 20, "rosa"},
        {"backward: wholly before the caret", false, 20, "rosa", 5, 5, "rosa"},
        {"backward to the first character", false, 5, "Rosa", 0, 0, "Rosa"},
        {"backward: no wrap to the end", false, 3, "rose", -1, 3, "rose"},
        {"backward leaves the box as typed", false, 19, " red ", 11, 11, " red "},
    };
    edit(kFindText, [&](notes::HM100S09* ed) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            env.dialogs->clear();
            ed->setRawSelection(c.caret, 0);
            box(ed, "txtFind")->setText(c.typed);
            click(ed, c.forward ? "cmdFINDfwd" : "cmdFINDbak");
            if (c.found >= 0) {
                EXPECT_EQ(ed->rawCaret(), c.found);
                // The expected length is a byte count while the selection counts raw positions;
                // the two agree because the find texts in the table are plain ASCII.
                EXPECT_EQ(ed->rawSelectionLength(), static_cast<int>(xb::alltrim(c.typed.toStdString()).size()));
                EXPECT_TRUE(env.dialogs->messages().empty());
            } else {
                // ASSERT leaves only the lambda, not the test, but that is enough to keep the next
                // line from indexing an empty list. The rows after it are then skipped, and the
                // editor is still closed by the fixture.
                ASSERT_EQ(env.dialogs->messages().size(), 1u);
                const auto m = env.dialogs->messages()[0];
                EXPECT_EQ(m.text, c.forward ? "Not found scanning FORWARD" : "Not found going BACK");
                EXPECT_EQ(m.title, "Result...");
                EXPECT_EQ(m.timeoutMs, 400);
                EXPECT_EQ(m.icon, rt::Icon::Question);
                EXPECT_EQ(ed->rawCaret(), c.caretAfter);
            }
            // Checked whether or not there was a match: forward writes the trimmed text back, even
            // when that leaves the box empty, while backward keeps the blanks that were typed.
            EXPECT_EQ(box(ed, "txtFind")->text(), c.boxAfter);
            EXPECT_FALSE(ed->changed());  // finding and typing in the Find box change nothing
        }
    });
    // Read after the editor has closed, so it covers the whole run of searches and the closing:
    // nothing was accepted as an edit.
    EXPECT_FALSE(env.s.vars.logical("acceptchg"));
    // An emoji is one character: from the start, the rose and the "r" after it are skipped.
    edit("\xF0\x9F\x8C\xB9rosa \xF0\x9F\x8C\xB9rosa", [&](notes::HM100S09* ed) {
        ed->setRawSelection(0, 0);
        box(ed, "txtFind")->setText("rosa");
        click(ed, "cmdFINDfwd");
        // Raw positions count an emoji as two, so the roses lie at 0 and 7 and the words at 2 and
        // 9. Skipping two characters starts the search at raw 3, beyond the first "rosa"; skipping
        // two raw positions would have found it at 2.
        EXPECT_EQ(ed->rawCaret(), 9);
        EXPECT_EQ(ed->rawSelectionLength(), 4);
    });
}

// Each line break character in the selection is judged by its place, counted from 1, against half
// the current length: past the middle, the text after it goes; otherwise the text before it goes.
// The rest is measured again for the next break. "one\rtwo\rthree" has a CR at 4 of 13, leaving
// "two\rthree", then a CR at 4 of 9, leaving "three".
TEST_F(EditorTest, PasteIntoFindBoxHalvesRuleTable) {
    struct Case {
        std::string notes;
        int start, length;  // raw selection
        QString result;
    };
    // The last row tells characters from raw positions. Its CR is at 3 of 5 characters, past the
    // middle, so "ab" stays; counted raw it would be 3 of 7, before the middle, and the roses
    // would stay instead.
    const std::vector<Case> cases = {
        {"Rosa canina\r\nx", 0, 14, "Rosa canina"},   // the CR past the middle cuts what follows
        {"Rosa\r\ncanina", 0, 12, "canina"},          // CR at 5 of 12, then LF at 1 of 7
        {"ab\r\ncd", 0, 6, "cd"},                      // exactly in the middle cuts what precedes
        {"abc\r\n", 0, 5, "abc"},
        {"a\rb\nc", 0, 5, "b"},
        {"x\r\ny", 1, 2, ""},                          // a line break alone
        {"  Rosa  canina  ", 0, 16, "Rosa  canina"},  // trimmed first, not after
        {"one\rtwo\rthree", 0, 13, "three"},
        {"ab\r\xF0\x9F\x8C\xB9\xF0\x9F\x8C\xB9", 0, 7, "ab"},  // two roses are two characters: the CR is past the middle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes);
        // Copied out while the editor is open, since its box must not be read after edit()
        // returns.
        QString got;
        edit(c.notes, [&](notes::HM100S09* ed) {
            ed->setRawSelection(c.start, c.length);
            click(ed, "cmdPasteFind");
            got = box(ed, "txtFind")->text();
            EXPECT_FALSE(ed->changed());
        });
        EXPECT_EQ(got, c.result);
    }
    // Nothing selected: the hint, and the box stays.
    edit("text", [&](notes::HM100S09* ed) {
        box(ed, "txtFind")->setText("kept");
        ed->setRawSelection(2, 0);
        env.dialogs->clear();
        click(ed, "cmdPasteFind");
        EXPECT_EQ(box(ed, "txtFind")->text(), "kept");
    });
    // Counted after the editor has closed, so a single message also shows that filling the Find
    // box did not make the closing ask about unsaved changes.
    ASSERT_EQ(env.dialogs->messages().size(), 1u);
    EXPECT_EQ(env.dialogs->messages()[0].text, "Select some text from your document");
    EXPECT_EQ(env.dialogs->messages()[0].title, "Hint");
    EXPECT_EQ(env.dialogs->messages()[0].timeoutMs, 1000);
}

TEST_F(EditorTest, HeadingByModeTable) {
    // A plant and a specimen for the plant modes.
    for (const char* t : {"plants", "gendata", "specdata", "genstru", "ssptypes", "specimen"})
        plantdata::createTable(env.dataDir.path(), plantdata::tableDef(t));
    appendRow(env.dataDir.path(), "plants",
              {{"GENUS", S("Acer")}, {"SPECIES", S("palmatum")}, {"CULTIVAR", S("Bloodgood")}, {"COLOUR", S(" Red ")}});
    appendRow(env.dataDir.path(), "specimen", {{"GARDREF", S("A1")}, {"SPECIMENDE", S("by the pond")}});
    // The rows are appended before the tables are opened here. Going to the top puts each table on
    // its first record, which is where the Cultivar and Specimen headings get their plant and
    // specimen.
    for (const char* t : {"plants", "gendata", "specdata", "genstru", "ssptypes", "specimen"})
        env.s.data.use(env.dataDir.path(), t).goTop();
    env.s.data.select("plants");

    struct Case {
        QString mode;
        std::map<std::string, std::string> vars;
        std::string heading;
        bool colour;
        std::string subtitle;  // shown and left in datamode
    };
    // The subtitle expected of modes that put up no wording of their own; only the
    // CULTURE/PROPERTIES and Specimen rows expect something else.
    const std::string passed = "Family Notes";
    // The padding is deliberate input: " Rosa  " must come out as "Rosa". The genus hybrid mark
    // joins its name directly, as in "xRosa", while the species mark stands between blanks, as in
    // "xRosa x canina".
    const std::map<std::string, std::string> base = {
        {"family", "Rosaceae   "}, {"genus", " Rosa  "}, {"hybridG", "x"}, {"hybridSP", ""}, {"species", "canina "},
        {"divdesc", "Climbers  "}, {"areadesc", "Front bed"}, {"GRname", "Main garden"}, {"conddesc", "Acid soil"},
        {"comname", "Dog rose"}};
    // Works on a copy of base, so each row still carries the full set of variables and a value
    // blanked for one row cannot leak into the next.
    auto with = [&](std::map<std::string, std::string> m) {
        auto v = base;
        for (auto& [k, x] : m) v[k] = x;
        return v;
    };
    // A genus that is empty or only blanks turns the Genus and Unknown headings to the common
    // name, but leaves Family alone. The Specimen heading keeps its padding: "A1" fills 12
    // characters and "by the pond" fills 40, so trimming either one would fail the row.
    const std::vector<Case> cases = {
        {"Family", base, "Family Name:- Rosaceae", false, passed},
        {"Family", with({{"genus", ""}}), "Family Name:- Rosaceae", false, passed},
        {"Genus", base, "Genus Name:- xRosa", false, passed},
        {"Genus", with({{"hybridG", " "}}), "Genus Name:- Rosa", false, passed},
        {"Genus", with({{"genus", "  "}}), "Common Name:- Dog rose", false, passed},
        {"Species", with({{"hybridSP", "x"}}), "Plant Genus and Species:- xRosa x canina", false, passed},
        {"Species", with({{"species", ""}}), "Plant Genus and Species:- xRosa (Species name not defined)", false, passed},
        {"Division", base, "Genus Name:- xRosa Category/Division:- Climbers", false, passed},
        {"G_AREA_NOTES", base, "Main garden", false, passed},
        {"Photo", base, "Front bed", false, passed},
        {"CULTURE/PROPERTIES", base, "Acid soil", false,
         "Notes about this Cultural Requirements/Property Classification"},
        {"Cultivar", base, "Plant name:- Acer palmatum 'Bloodgood'", true, passed},
        {"Specimen", base,
         "Plant name:- Acer palmatum 'Bloodgood' ** SPECIMEN:- A1" + std::string(10, ' ') + " - by the pond" +
             std::string(29, ' '),
         true, "Notes about this Specimen"},
        {"Unknown", base, "", true, passed},
        {"Unknown", with({{"genus", ""}}), "Common Name:- Dog rose", false, passed},
        {"family", base, "", true, passed},  // case counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.toStdString() + " / " + c.heading);
        for (const auto& [k, v] : c.vars) env.s.vars.setText(k, v);
        std::string heading, subtitle, colour;
        bool colourShown = false;
        edit("notes", [&](notes::HM100S09* ed) {
            heading = box(ed, "PLNAME")->text().toStdString();
            subtitle = box(ed, "DATAMODE")->text().toStdString();
            // isVisibleTo asks whether the widget would show once the editor does, so the answer
            // does not depend on the state of the window itself.
            colourShown = box(ed, "COLOUR")->isVisibleTo(ed) && ed->findChild<QLabel*>("lblColour")->isVisibleTo(ed);
            colour = box(ed, "COLOUR")->text().toStdString();
        }, c.mode);
        EXPECT_EQ(heading, c.heading);
        EXPECT_EQ(colourShown, c.colour);
        // Separate from the visibility check because an unknown mode with a genus shows the colour
        // box but leaves it empty. The stored " Red " also has to arrive trimmed.
        EXPECT_EQ(colour, c.mode == "Cultivar" || c.mode == "Specimen" ? "Red" : "");
        EXPECT_EQ(subtitle, c.subtitle);
        // The variable is read after closing: the subtitle must remain there, not just appear in
        // the box.
        EXPECT_EQ(env.s.vars.text("datamode"), c.subtitle);
    }
}

// Each row leaves the editor by one gesture. A right-click on Close sets getoutprog and a wheel
// turn sets goscreen1, both only when the editor really closes. The buttons ask one question and
// the window's close box another, and Save asks none.
TEST_F(EditorTest, WaysOutTable) {
    enum Way { Click, RightClick, Wheel, CloseBox, Save };
    struct Case {
        const char* what;
        bool change;
        Way way;
        std::vector<rt::Answer> answers;
        // The exact list expected, in order; an empty list means that the gesture must not ask at
        // all.
        std::vector<std::string> questions;
        bool closed, acceptchg, getout, back;
    };
    const std::string discard = "Discard changes?";
    const std::string unsaved = "Your changes have not been saved\n\nDo you wish to continue (changes will not be saved)";
    const std::vector<Case> cases = {
        {"unchanged close", false, Click, {}, {}, true, false, false, false},
        {"unchanged right-click", false, RightClick, {}, {}, true, false, true, false},
        {"unchanged wheel", false, Wheel, {}, {}, true, false, false, true},
        {"unchanged close box", false, CloseBox, {}, {}, true, false, false, false},
        {"changed close, No", true, Click, {rt::Answer::No}, {discard}, false, false, false, false},
        {"changed close, Yes", true, Click, {rt::Answer::Yes}, {discard}, true, false, false, false},
        {"changed right-click, No", true, RightClick, {rt::Answer::No}, {discard}, false, false, false, false},
        {"changed right-click, Yes", true, RightClick, {rt::Answer::Yes}, {discard}, true, false, true, false},
        {"changed wheel, Yes", true, Wheel, {rt::Answer::Yes}, {discard}, true, false, false, true},
        {"changed close box, No", true, CloseBox, {rt::Answer::No}, {unsaved}, false, false, false, false},
        {"changed close box, Yes", true, CloseBox, {rt::Answer::Yes}, {unsaved}, true, false, false, false},
        {"save", true, Save, {}, {}, true, true, false, false},
    };
    // The trailing tab and blank are there so that trimming the notes on any way out would show in
    // the final comparison.
    const std::string original = "Old\r\nnotes\t ";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.dialogs->clear();
        // Queued before the editor opens because the question is answered while the gesture is
        // still being handled.
        for (auto a : c.answers) env.dialogs->answer(a);
        // A refused close box clears gestures that were set.
        env.s.vars.setLogical("getoutprog", c.way == CloseBox && !c.closed);
        env.s.vars.setLogical("goscreen1", c.way == CloseBox && !c.closed);
        bool closed = false, saveShown = false;
        std::vector<std::string> questions;
        edit(original, [&](notes::HM100S09* ed) {
            // The gesture may delete the editor. The guarded pointer then turns null, so the test
            // below can tell a deleted editor from one that is closing or still open.
            QPointer<ui::Screen> p(ed);
            box(ed, "txtFind")->setText("typing here changes nothing");
            // The caret of a newly opened editor is at the start, which is why the saved text is
            // expected to begin with "XOld".
            if (c.change) info(ed)->insertPlainText("X");
            // Has to be read before the gesture, after which ED may no longer exist.
            saveShown = ed->findChild<QPushButton*>("CHANGE")->isVisibleTo(ed);
            auto* close = ed->findChild<QPushButton*>("cmdClose");
            switch (c.way) {
                case Click: close->click(); break;
                case RightClick: rightClick(close); break;
                case Wheel: wheelTurn(close); break;
                case CloseBox: ed->close(); break;
                case Save: click(ed, "CHANGE"); break;
            }
            closed = !p || p->closing();
            // Taken before edit() closes a refused editor itself, as that closing asks a question
            // of its own which does not belong to the row.
            questions = env.dialogs->texts();
            if (!closed) {  // finish: leave without saving
                // Only the refused close box row set these to true, so there this proves they were
                // cleared; in the other refused rows it proves the gesture did not set them.
                EXPECT_FALSE(env.s.vars.logical("getoutprog"));
                EXPECT_FALSE(env.s.vars.logical("goscreen1"));
            }
        });
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(closed, c.closed);
        EXPECT_EQ(saveShown, c.change);
        EXPECT_EQ(env.s.vars.logical("acceptchg"), c.acceptchg);
        // Every way out but Save must leave the variable byte for byte as it was, including the
        // rows that discard a change.
        EXPECT_EQ(env.s.vars.text("info"), c.acceptchg ? "XOld\r\nnotes\t " : original);
        if (c.closed) {
            EXPECT_EQ(env.s.vars.logical("getoutprog"), c.getout);
            EXPECT_EQ(env.s.vars.logical("goscreen1"), c.back);
        }
        // This list, unlike the copy in questions, also holds the question asked when the fixture
        // closes a refused editor, so that one is held to the same buttons and title.
        for (const auto& m : env.dialogs->messages()) {
            EXPECT_EQ(m.buttons, rt::Buttons::YesNo);
            EXPECT_EQ(m.defaultButton, 2);
            EXPECT_EQ(m.title, "Warning");
        }
    }
}

TEST_F(EditorTest, UntouchedBytesSurviveAnEdit) {
    // Mixes CR LF, lone CR and lone LF with tabs and outer blanks. The editor's document does not
    // itself record which break ended a line, so a save that rebuilt the memo from its plain text
    // would lose the difference.
    const std::string memo = "Line one\r\nLine two\rthird\tcol  \n  last  \r\n";
    struct Case {
        const char* what;
        std::function<void(QPlainTextEdit*)> edit;
        std::string expected;
    };
    // Only the break that was edited may differ. A new block at the end of "third" leaves that
    // line its LF and gives the added empty line CR LF; joining two lines drops just the CR
    // between them. The non-breaking space matters because Qt's plain text conversion turns it
    // into an ordinary space.
    const std::vector<Case> cases = {
        {"a character typed and taken out again",
         [](QPlainTextEdit* e) {
             QTextCursor c(e->document());
             c.setPosition(3);
             c.insertText("Z");
             c.deletePreviousChar();
         },
         memo},
        {"text added at the end", [](QPlainTextEdit* e) { e->moveCursor(QTextCursor::End); e->insertPlainText("more"); },
         memo + "more"},
        {"a new line in the middle is CR LF",
         [](QPlainTextEdit* e) {
             // Blocks count from 0, so 2 is the line that starts with "third" and ends in a lone
             // LF.
             QTextCursor c(e->document()->findBlockByNumber(2));
             c.movePosition(QTextCursor::EndOfBlock);
             c.insertBlock();
         },
         "Line one\r\nLine two\rthird\tcol  \n\r\n  last  \r\n"},
        {"a line joined to the next",
         [](QPlainTextEdit* e) {
             QTextCursor c(e->document()->findBlockByNumber(1));
             c.movePosition(QTextCursor::EndOfBlock);
             // At the end of a block the next character is the break itself, so deleting it joins
             // the following line on.
             c.deleteChar();
         },
         "Line one\r\nLine twothird\tcol  \n  last  \r\n"},
        {"a non-breaking space and a tab typed", [](QPlainTextEdit* e) { e->moveCursor(QTextCursor::Start); e->insertPlainText(QString("\u00a0\t")); },
         "\u00a0\t" + memo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        edit(memo, [&](notes::HM100S09* ed) {
            c.edit(info(ed));
            // Holds for the first row too, where the text is back to what it was: typing counts as
            // a change even when it is undone by hand.
            EXPECT_TRUE(ed->changed());
            click(ed, "CHANGE");
        });
        EXPECT_TRUE(env.s.vars.logical("acceptchg"));
        EXPECT_EQ(env.s.vars.text("info"), c.expected);
    }
}

TEST_F(EditorTest, PrintRefusedWhileChangedAndCutToTheFieldWidths) {
    env.s.vars.setLogical("puPrintPdf", true);
    // Removed first so that finding no file after the refusal means that none was written by this
    // test.
    std::filesystem::remove(notes::reportFile(env.s));
    edit("notes", [&](notes::HM100S09* ed) {
        info(ed)->insertPlainText("x");
        click(ed, "PrintInfo");
    });
    // The first text is the refusal; the second comes from the fixture closing the editor, which
    // is still changed.
    EXPECT_EQ(env.dialogs->texts(), (std::vector<std::string>{
                                        "Changes have not been saved\n\nPRINT not permitted until changes have been saved",
                                        "Your changes have not been saved\n\nDo you wish to continue (changes "
                                        "will not be saved)"}));
    EXPECT_FALSE(std::filesystem::exists(notes::reportFile(env.s)));
    // The refusal has to come before the work table is opened, not merely before the report is
    // written.
    EXPECT_FALSE(env.s.data.used("workfile"));

    // 54 characters, four more than the heading field takes: 45 letters and " and " make 50, so
    // "more" is lost.
    env.s.vars.setText("GRname", std::string(45, 'g') + " and more");
    edit("Line 1\r\nLine 2", [&](notes::HM100S09* ed) { click(ed, "PrintInfo"); }, "G_AREA_NOTES");
    // ASSERT because the lines below need the table; it stays open after the editor that filled it
    // has closed.
    ASSERT_TRUE(env.s.data.used("workfile"));
    xb::WorkArea& w = env.s.data.area("workfile");
    w.goTop();
    // Compared without trimming, since the cut text fills the field exactly and its last character
    // is a real blank. The subtitle is shorter than its field and needs rtrim.
    EXPECT_EQ(w.str("plname"), std::string(45, 'g') + " and ");
    EXPECT_EQ(xb::rtrim(w.str("datamode")), "Family Notes");
    EXPECT_EQ(w.str("artnotes"), "Line 1\r\nLine 2");
    // The report as printed: heading, subtitle, the notes line by line, one rule.
    const auto printed = testsupport::pdfTextLines(testsupport::pdfLines(notes::reportFile(env.s)));
    // The blank that ends the cut heading does not appear in the text read back from the PDF, and
    // the CR LF in the notes gives two printed lines.
    EXPECT_EQ(printed, (std::vector<std::string>{std::string(45, 'g') + " and", "Family Notes", "Line 1", "Line 2"}));
    EXPECT_EQ(testsupport::rulesOnFirstPage(notes::reportFile(env.s)), 1);
    // The messages of the refused print are still in the list, so only the last one belongs to
    // this report.
    EXPECT_EQ(env.dialogs->texts().back(),
              "The report has been written to the file:\n\n" + notes::reportFile(env.s).string());
}

}  // namespace
