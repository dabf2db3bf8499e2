// The notes editor's tools driven through the editor's own controls: Web Address and its Paste, Go
// to Web Page, the right-click, GET, Show / Get / Last with the picker, the carried reference, the
// help targets and the link display; the notes' bytes read back after Save Changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

#include "common/errors.h"
#include "notes/HM100S09.h"
#include "notes/HM100S17.h"
#include "notes/webtools.h"
#include "ui/linkedit.h"
#include "notes_fixture.h"
#include "xbase/workarea.h"

namespace {

using namespace uitest;

// Each test gets a fresh fixture, so the tables and variables one test changes do not reach the
// next. Inside a test they are shared: rows of a case table run against the same env, and some
// depend on what earlier rows left.
struct ToolsTest : ::testing::Test {
    Env env;
    Driver driver;

    ToolsTest() {
        // The sources go in neither by number nor by title, so a right result needs a real lookup
        // or sort. By title they run Encyclopedia (100), Manual of Trees and Shrubs (12), Roses
        // (7).
        notestest::makeSources(env, {{12, "Hillier", "Manual of Trees and Shrubs"}, {7, "Phillips", "Roses"},
                                     {100, "Brickell", "Encyclopedia"}});
        env.s.installHandler("errtrapa", HMPROCS::errtrapa);
    }
    // ACT runs while the editor is open, and edit() returns after it has closed. Check controls
    // and selections inside ACT, and the variables "info" and "acceptchg" after edit(). An editor
    // left open with changes is closed by answering Yes to its question.
    void edit(const std::string& notes, const std::function<void(notes::HM100S09*)>& act) {
        notestest::runEditor(env, driver, notes, act);
    }
    // Saves the notes and returns what the caller receives.
    static void save(notes::HM100S09* ed) { ed->findChild<QPushButton*>("CHANGE")->click(); }
    static QLineEdit* box(QWidget* ed, const char* name) { return ed->findChild<QLineEdit*>(name); }
    // The lookup goes by the base class QAbstractButton, so the caller need not know which kind of
    // button carries the name.
    static void click(QWidget* ed, const char* name) { ed->findChild<QAbstractButton*>(name)->click(); }
    static ui::LinkEdit* info(QWidget* ed) { return ed->findChild<ui::LinkEdit*>("INFO"); }
    // Qt puts U+2029 where a selection crosses a line break, so compare this only with text from a
    // single line.
    static QString selected(notes::HM100S09* ed) { return info(ed)->textCursor().selectedText(); }
};

// The button searches backwards from the caret and selects the address it finds. Finding and
// selecting does not count as a change to the notes.
TEST_F(ToolsTest, WebAddressButtonTable) {
    struct Case {
        const char* what;
        int caret;
        QString address;  // empty: not found
        bool wrapNotice;
    };
    const std::string notes = "see http://a.org/x\r\nand HTTPS://b.org/y\tz end";
    // Caret 34 lies in the second address and 22 before it, so searching back gives the second and
    // the first. Caret 2 has no address before it, so the search wraps with a notice. Caret 0 also
    // starts from the end, but without the notice.
    const std::vector<Case> cases = {
        {"caret in the second address", 34, "HTTPS://b.org/y\tz", false},
        {"caret after the first, before the second", 22, "http://a.org/x", false},
        {"caret before the first wraps", 2, "HTTPS://b.org/y\tz", true},
        {"caret at the start: from the end", 0, "HTTPS://b.org/y\tz", false},
    };
    edit(notes, [&](notes::HM100S09* ed) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            env.dialogs->clear();
            ed->setRawSelection(c.caret, 0);
            click(ed, "GetWebAddr");
            EXPECT_EQ(box(ed, "WebAddr")->text(), c.address);
            EXPECT_EQ(ed->webTarget(), c.address);
            EXPECT_TRUE(ed->webTargetEnabled());
            EXPECT_EQ(selected(ed), c.address);
            // ASSERT because the next lines index the list. On failure it returns from the lambda
            // only, which must therefore return void; runEditor still closes the editor.
            ASSERT_EQ(env.dialogs->messages().size(), c.wrapNotice ? 1u : 0u);
            if (c.wrapNotice) {
                EXPECT_EQ(env.dialogs->messages()[0].text, "WRAPPING to end of document");
                EXPECT_EQ(env.dialogs->messages()[0].timeoutMs, 1000);
            }
        }
        EXPECT_FALSE(ed->changed());
    });
    // No address at all: the wrap notice, then "Web Page not found"; Go to Web Page disabled, box empty.
    edit("plain notes, http:/ not an address", [&](notes::HM100S09* ed) {
        // The old text makes the emptying visible: a failed search must clear the box, not leave
        // an earlier address in it.
        box(ed, "WebAddr")->setText("old");
        env.dialogs->clear();
        click(ed, "GetWebAddr");
        EXPECT_EQ(env.dialogs->texts(), (std::vector<std::string>{"WRAPPING to end of document", "Web Page not found"}));
        EXPECT_EQ(env.dialogs->messages()[1].title, "Information");
        EXPECT_EQ(env.dialogs->messages()[1].icon, rt::Icon::Exclamation);
        EXPECT_FALSE(ed->webTargetEnabled());
        EXPECT_TRUE(box(ed, "WebAddr")->text().isEmpty());
    });
}

TEST_F(ToolsTest, AddressPasteAndGoToWebPage) {
    edit("first line\r\nhttp://x.example/p\r\n", [&](notes::HM100S09* ed) {
        // Length 0 sets a caret without a selection, which is the case Paste has to ignore.
        ed->setRawSelection(2, 0);
        env.dialogs->clear();
        click(ed, "PASTEADDR");  // nothing selected: nothing happens
        EXPECT_TRUE(box(ed, "WebAddr")->text().isEmpty());
        click(ed, "hyperbutWP");  // no target yet: nothing opened
        EXPECT_TRUE(env.dialogs->addresses().empty());
        // The CR of the selection lies in its first half: what precedes it goes.
        ed->setRawSelection(6, 26);
        // The selection is "line", CR, LF, the address, CR, LF: 26 characters with the first CR at
        // index 4, below the half at 13. So "line" and its break are cut off in front, and the
        // closing CR LF does not reach the box either.
        click(ed, "PASTEADDR");
        EXPECT_EQ(box(ed, "WebAddr")->text(), "http://x.example/p");
        click(ed, "hyperbutWP");
        EXPECT_EQ(env.dialogs->addresses(), std::vector<std::string>{"http://x.example/p"});
        EXPECT_FALSE(ed->changed());
    });
}

// Two failures end in the same message: an address refused before the desktop sees it, and one the
// desktop cannot open. The count of addresses handed on tells them apart.
TEST_F(ToolsTest, RefusedOrFailedLaunchIsError1881AndTheEditorKeepsEverything) {
    const std::string notes = "javascript:alert(1) and file:///usr/bin/env and http://ok.example";
    struct Case {
        int start, length;
        bool desktopOpens;
        bool handedOn, error;
    };
    // The refused rows have a desktop that would open anything, so the refusal must come from the
    // editor. The last two rows use the same address and differ only in the desktop's result.
    const std::vector<Case> cases = {
        {0, 19, true, false, true},   // a script address is never handed on
        {24, 19, true, false, true},  // a program is not a document
        {48, 17, false, true, true},  // the desktop fails to open an allowed address
        {48, 17, true, true, false},
    };
    edit(notes, [&](notes::HM100S09* ed) {
        // Typing first gives the editor unsaved text that has to survive every failed launch until
        // the save below. It goes in front of the notes and is 6 characters long, which is why the
        // loop adds 6 to each start.
        info(ed)->insertPlainText("typed ");
        for (const auto& c : cases) {
            env.dialogs->clear();
            env.dialogs->setAddressesOpen(c.desktopOpens);
            ed->setRawSelection(c.start + 6, c.length);
            click(ed, "PASTEADDR");
            click(ed, "hyperbutWP");
            EXPECT_EQ(env.dialogs->addresses().size(), c.handedOn ? 1u : 0u);
            EXPECT_EQ(env.dialogs->texts(),
                      c.error ? std::vector<std::string>{"Error in hyperlink\n\nEdit the hyperlink"}
                              : std::vector<std::string>{});
        }
        EXPECT_TRUE(env.s.data.used("artsourc"));  // the tables stay open
        EXPECT_FALSE(ed->closing());
        save(ed);
    });
    EXPECT_TRUE(env.s.vars.logical("acceptchg"));
    EXPECT_EQ(env.s.vars.text("info"), "typed " + notes);
}

// The file name goes in at the caret followed by a lone CR, and trailing blanks of the notes are
// gone from the result.
TEST_F(ToolsTest, GetInsertsTheFileNameWithTheExactBytes) {
    struct Case {
        std::string notes;
        int caret;
        std::string file;  // empty: the dialog is cancelled
        std::string result;
    };
    // Row 1: "Rosa", the name, the added CR, then the CR LF that was there, giving "\r\r\n". Row
    // 2: caret 0 appends at the end, and no CR remains. Row 3: at caret 11 the added CR stays,
    // while the two blanks behind it go.
    const std::vector<Case> cases = {
        {"Rosa\r\ncanina  ", 4, "/home/u/rosa.pdf", "Rosa/home/u/rosa.pdf\r\r\ncanina"},
        {"Rosa canina", 0, "/d/x.txt", "Rosa canina/d/x.txt"},
        {"Rosa canina  ", 11, "/d/x.txt", "Rosa canina/d/x.txt\r"},
        {"Rosa canina", 4, "", "Rosa canina"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.notes + " @" + std::to_string(c.caret));
        // Starts as true so that the cancelled row passes only if ACT ran and read false from the
        // editor.
        bool changedAfter = true;
        edit(c.notes, [&](notes::HM100S09* ed) {
            // The dialog's answer has to be set before the click, because the click opens the
            // dialog and uses its result at once.
            env.dialogs->file(c.file);
            ed->setRawSelection(c.caret, 0);
            click(ed, "GetHTML");
            changedAfter = ed->changed();
            // Save Changes shows only while there is something to save. isVisibleTo asks about the
            // button relative to the editor, so the result does not depend on the editor's own
            // window being visible.
            EXPECT_EQ(ed->findChild<QPushButton*>("CHANGE")->isVisibleTo(ed), changedAfter);
            if (changedAfter) {
                // The expected caret comes from the helper function, so this checks that the
                // editor agrees with it; the numbers themselves are not fixed here.
                EXPECT_EQ(ed->rawCaret(), notes::caretAfterFileName(QString::fromStdString(c.notes), c.caret,
                                                                    QString::fromStdString(c.file)));
                save(ed);
            }
        });
        // The editor was either saved or unchanged, so no question followed on closing and the
        // last record is still the file dialog.
        const auto& rec = env.dialogs->records().back();
        EXPECT_EQ(rec.spec.title, "Select a File Name for inclusion in this Document");
        EXPECT_EQ(changedAfter, !c.file.empty());  // a cancelled GET changes nothing
        EXPECT_EQ(env.s.vars.logical("acceptchg"), !c.file.empty());
        EXPECT_EQ(env.s.vars.text("info"), c.result);
    }
}

// Show takes the number out of the selected text, looks it up in artsourc and puts the reference
// in the source box. The rows run in one editor, so the box and the remembered reference carry
// over from row to row.
TEST_F(ToolsTest, ShowReferenceTable) {
    struct Case {
        int start, length;
        std::vector<std::string> messages;
        QString sourceBox;
    };
    const std::string notes = "see [007] and [12] or [55] none";
    const std::string again = "\n\nHighlight Source reference in the notes above and try again";
    // "007" finds source 7, yet the message and the box keep the digits as selected. Author and
    // title are shown at fixed widths of 60 and 80: Phillips is 8 characters plus 52 blanks, Roses
    // 5 plus 75.
    const std::vector<Case> cases = {
        {4, 0, {"No Text selected" + again}, ""},
        {0, 4, {"No numbers in selected text" + again}, ""},
        {0, 9, {"Ref:- 007\n\nAuthor:- Phillips" + std::string(52, ' ') + "\n\nTitle:-Roses" + std::string(75, ' ')}, " [007]"},
        {14, 4, {"Ref:- 12\n\nAuthor:- Hillier" + std::string(53, ' ') + "\n\nTitle:-Manual of Trees and Shrubs" +
                     std::string(54, ' ')},
         " [12]"},
        {22, 4, {"Ref:- 55\n\nNo matching record found in SOURCE\n\nTry again"}, " [12]"},  // the box keeps the last
    };
    edit(notes, [&](notes::HM100S09* ed) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.start);
            env.dialogs->clear();
            ed->setRawSelection(c.start, c.length);
            click(ed, "ShowSource");
            EXPECT_EQ(env.dialogs->texts(), c.messages);
            EXPECT_EQ(box(ed, "Text1")->text(), c.sourceBox);
            EXPECT_TRUE(ed->carrying().isEmpty());  // Show starts no drag
        }
        EXPECT_FALSE(ed->changed());
        // Last brings back what Show found.
        click(ed, "GetLast");
        // The failed lookup of 55 came last but did not replace the remembered reference, so Last
        // still gives 12.
        EXPECT_EQ(ed->carrying(), " [12]");
        ed->cancelCarry();
    });
}

// Get opens the picker from within the button's click, so the handler below has finished by the
// time the click returns and the carried reference can be read.
TEST_F(ToolsTest, GetAndLastWithThePickerTable) {
    enum Act { Choose, ChooseNone, Quit, ChooseDeleted };
    struct Case {
        const char* what;
        Act act;
        QString carried;  // the reference carried to the notes afterwards
    };
    // The order matters because all rows share one table: the first needs every source, the third
    // deletes number 100, and the last empties the table. The chosen reference is " [7]", made
    // from the record's number, without the leading zeros Show would keep.
    const std::vector<Case> cases = {
        {"a source chosen", Choose, " [7]"},
        {"Quit reports no choice", Quit, ""},
        {"a source deleted after the list was filled", ChooseDeleted, ""},
        {"the None row of an empty list does nothing; Quit", ChooseNone, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> pickerMessages;
        driver.onShown("HM100S17", [&](ui::Screen* sc, int) {
            auto* p = static_cast<notes::HM100S17*>(sc);
            env.dialogs->clear();
            switch (c.act) {
                case Choose: {
                    // The title order: Encyclopedia, Manual..., Roses.
                    EXPECT_EQ(p->sortx(), 'T');
                    auto* list = p->findChild<QListWidget*>("BMindx");
                    EXPECT_EQ(list->currentRow(), 0);
                    // Row 2 in title order is Roses, number 7. Emitting the signal directly stands
                    // for a double click and needs no screen position.
                    emit list->itemDoubleClicked(list->item(2));
                    return;
                }
                case ChooseNone:
                    EXPECT_EQ(p->bm().size(), 1u);
                    EXPECT_EQ(p->bm()[0].text, "None");
                    // The placeholder row has no source behind it, so picking it must leave the
                    // picker open; Quit then ends the case.
                    p->pick(0);
                    EXPECT_FALSE(p->closing());
                    p->findChild<QPushButton*>("Escape")->click();
                    return;
                case Quit:
                    p->findChild<QPushButton*>("Escape")->click();
                    return;
                case ChooseDeleted: {
                    auto& t = env.s.data.area("artsourc");
                    // The record is deleted after the picker filled its list, so row 0 still shows
                    // a source that can no longer be found.
                    if (t.seek(xb::Value::number(100), "bookmagno")) t.deleteRecord();
                    p->pick(0);  // Encyclopedia, number 100, now deleted
                    // Copied before Quit, so the list holds just what the failed pick reported.
                    pickerMessages = env.dialogs->texts();
                    EXPECT_FALSE(p->closing());
                    p->findChild<QPushButton*>("Escape")->click();
                    return;
                }
            }
        });
        if (c.act == ChooseNone) {
            // An empty table: the placeholder row alone.
            auto& t = env.s.data.area("artsourc");
            t.scan([](xb::WorkArea& a) { a.deleteRecord(); return true; });
        }
        QString carried, sourceBox;
        bool changed = true;
        edit("Notes here", [&](notes::HM100S09* ed) {
            // A known text in the source box tells "left alone" from "emptied": without a choice
            // it must still read "typed".
            box(ed, "Text1")->setText("typed");
            click(ed, "GetSource");
            carried = ed->carrying();
            sourceBox = box(ed, "Text1")->text();
            // The carry is ended before changed() is read: a reference picked up but not dropped
            // must leave the notes unchanged.
            ed->cancelCarry();
            changed = ed->changed();
        });
        EXPECT_EQ(carried, c.carried);
        EXPECT_EQ(sourceBox, c.carried.isEmpty() ? QString("typed") : c.carried);
        EXPECT_FALSE(changed);
        if (c.act == ChooseDeleted) {
            EXPECT_EQ(pickerMessages, std::vector<std::string>{"ERROR:- Original record not found"});
        }
    }
}

// A gesture on the picker's Quit closes the editor on its return, but changed notes are not dropped
// unasked: the editor's question, and No keeps the editor and its text with the gestures cleared.
TEST_F(ToolsTest, PickerGestureAsksBeforeDroppingChangedNotes) {
    struct Case {
        bool wheel, changed;
        rt::Answer answer;
        bool closes;
    };
    // Without changes no question comes up, so the answer in the first row is not used. The others
    // cover Yes and No for the right click, and No for the wheel.
    for (const Case c : {Case{true, false, rt::Answer::Yes, true}, Case{false, true, rt::Answer::Yes, true},
                         Case{false, true, rt::Answer::No, false}, Case{true, true, rt::Answer::No, false}}) {
        SCOPED_TRACE(::testing::Message() << "wheel " << c.wheel << " changed " << c.changed);
        // A row that closes the editor leaves one of these set, so both are cleared before the
        // next row.
        env.s.vars.setLogical("getoutprog", false);
        env.s.vars.setLogical("goscreen1", false);
        driver.onShown("HM100S17", [&](ui::Screen* sc, int) {
            env.dialogs->clear();
            if (c.changed) env.dialogs->answer(c.answer);
            if (c.wheel)
                wheelTurn(sc->findChild<QPushButton*>("Escape"));
            else
                rightClick(sc->findChild<QPushButton*>("Escape"));
        });
        edit("Notes here", [&](notes::HM100S09* ed) {
            // The editor may be deleted during the click on GetSource. The guarded pointer turns
            // null then, and the check below tests it before using it.
            QPointer<notes::HM100S09> alive(ed);
            if (c.changed) info(ed)->insertPlainText("More ");
            click(ed, "GetSource");
            EXPECT_EQ(!alive || alive->closing(), c.closes);
            EXPECT_EQ(env.dialogs->messages().size(), c.changed ? 1u : 0u);
            // The right click sets getoutprog and the wheel goscreen1. When the user answers No,
            // both must be false again, or the gesture would still count after the editor stayed
            // open.
            EXPECT_EQ(env.s.vars.logical("getoutprog"), c.closes && !c.wheel);
            EXPECT_EQ(env.s.vars.logical("goscreen1"), c.closes && c.wheel);
            if (!c.closes) { EXPECT_EQ(alive->memo().raw(), "More Notes here"); }
        });
        // Holds for the No rows too: there runEditor closes the editor afterwards and answers Yes,
        // which drops the changed text.
        EXPECT_FALSE(env.s.vars.logical("acceptchg"));
    }
}

TEST_F(ToolsTest, CarryEndsWithClickOrEscape) {
    // Last before any Show or Get empties the source box and carries nothing.
    edit("notes", [&](notes::HM100S09* ed) {
        box(ed, "Text1")->setText("typed");
        click(ed, "GetLast");
        EXPECT_TRUE(box(ed, "Text1")->text().isEmpty());
        EXPECT_TRUE(ed->carrying().isEmpty());
        // With nothing carried, a drop must insert nothing and not mark the notes as changed.
        ed->dropCarried(2);
        EXPECT_FALSE(ed->changed());
    });
    // Escape goes first because the check after the loop reads "info" as the saving round left it.
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape);
        edit("Rosa canina\r\nnext [12] line", [&](notes::HM100S09* ed) {
            // The first line takes 0 to 10 and its CR LF 11 and 12, so "[12]" starts at 18.
            ed->setRawSelection(18, 4);
            click(ed, "ShowSource");
            click(ed, "GetLast");
            ASSERT_EQ(ed->carrying(), " [12]");
            if (escape) {
                // The key goes to the notes box, where it has to end the carry only; it must not
                // also close the editor.
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(info(ed), &esc);
                EXPECT_TRUE(ed->carrying().isEmpty());
                EXPECT_FALSE(ed->closing());
                EXPECT_FALSE(ed->changed());
                return;
            }
            // A click in the notes drops it at the click: after "Rosa".
            ed->resize(800, 600);
            info(ed)->show();
            QTextCursor c(info(ed)->document());
            // On the first line the document position equals the raw offset. Further down they
            // differ, since Qt counts a line break as one character and the notes hold CR LF.
            c.setPosition(4);
            const QRect r = info(ed)->cursorRect(c);
            const QPoint at(r.left() + 1, r.center().y());
            QMouseEvent press(QEvent::MouseButtonPress, at, info(ed)->viewport()->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            // A text edit gets its mouse events through the viewport, so the event goes there, in
            // viewport coordinates. The press alone drops the reference; no release is sent.
            QApplication::sendEvent(info(ed)->viewport(), &press);
            EXPECT_TRUE(ed->carrying().isEmpty());
            EXPECT_TRUE(ed->changed());
            save(ed);
        });
    }
    // " [12]" brings its own leading blank, so dropping it at 4 gives "Rosa [12] canina" with the
    // old blank behind it.
    EXPECT_EQ(env.s.vars.text("info"), "Rosa [12] canina\r\nnext [12] line");
}

TEST_F(ToolsTest, HelpDropTargets) {
    // Each target sets its call code and opens the help message screen for it; elsewhere nothing.
    const std::vector<std::pair<const char*, const char*>> targets = {
        {"GetLast", "HM100S0901"}, {"INFO", "HM100S0904"}, {"Text1", "HM100S0905"}, {"txtFind", "HM007S1111"},
        {"cmdGoogle", "HM007S1110"}, {"hyperbutWP", "HM007S1103"}};
    // Only the code of the notes box has a message row. The help screen is still expected for the
    // other five targets.
    appendRow(env.sysDir.path(), "messages", {{"CALLCODE", S("HM100S0904")}, {"MESAGE", S("The notes box")}});
    std::vector<std::string> helpShown;
    driver.onShown("HM000S01", [&](ui::Screen* sc, int) {
        helpShown.push_back(env.s.vars.text("callcode"));
        sc->close();
    });
    edit("notes", [&](notes::HM100S09* ed) {
        for (const auto& [name, code] : targets) {
            // Ten blanks, the length of a call code, replace the previous one, so a target that
            // sets nothing cannot pass on an old value.
            env.s.vars.setText("callcode", "          ");
            ed->helpDrop(ed->findChild<QWidget*>(name));
            EXPECT_EQ(env.s.vars.text("callcode"), code) << name;
        }
        for (const char* other : {"cmdClose", "PrintInfo", "cmdSurfBord", "chkLinks", "WebAddr", "HELP30PD"}) {
            env.s.vars.setText("callcode", "          ");
            ed->helpDrop(ed->findChild<QWidget*>(other));
            EXPECT_EQ(env.s.vars.text("callcode"), "          ") << other;
        }
        ed->helpDrop(ed);  // the screen's background
        EXPECT_EQ(env.s.vars.text("callcode"), "          ");
        EXPECT_FALSE(ed->closing());
    });
    std::vector<std::string> expected;
    for (const auto& t : targets) expected.push_back(t.second);
    // Comparing the whole list also shows that the other controls and the background opened no
    // help screen, and that each target opened it once.
    EXPECT_EQ(helpShown, expected);
}

TEST_F(ToolsTest, LinksOpenOnClickOnlyWhileEnabled) {
    edit("go http://links.example/a now", [&](notes::HM100S09* ed) {
        ed->resize(800, 600);
        auto* box = info(ed);
        auto clickAt = [&](int pos) {
            QTextCursor c(box->document());
            c.setPosition(pos);
            const QPoint at = box->cursorRect(c).center() + QPoint(2, 0);
            // A whole click is sent, press and release. On the release no button is held any more,
            // so the button state is NoButton.
            for (auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent e(type, at, box->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(box->viewport(), &e);
            }
        };
        env.dialogs->clear();
        clickAt(10);
        // One entry only: press and release together must open the address once.
        EXPECT_EQ(env.dialogs->addresses(), std::vector<std::string>{"http://links.example/a"});
        ed->findChild<QCheckBox*>("chkLinks")->setChecked(false);
        env.dialogs->clear();
        clickAt(10);
        EXPECT_TRUE(env.dialogs->addresses().empty());
        EXPECT_EQ(box->textCursor().position(), 10);  // the caret goes into the address to edit it
        EXPECT_FALSE(ed->changed());
    });
}

}  // namespace
