// The notes editor, the picker, the board and a web view at their smallest size, at the size they
// open with and at a large one: nothing overlaps, labels sit beside their boxes, no text is cut.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "notes/HM100S09.h"
#include "notes/HM100S34.h"
#include "notes_fixture.h"
#include "programs/program_support.h"

namespace {

using namespace uitest;
using progtest::click;
using progtest::ctl;
using progtest::expectUsableLayout;

TEST(NotesLayouts, UsableAtTheSmallestSize) {
    Env env;
    Driver driver;
    notestest::makeSources(env, {{7, "Thomas, G.S.", "Climbing Roses Old and New"}});
    rt::createSystemTable(env.sysDir.path(), "surfbord");
    std::vector<QString> checked;
    for (const char* name : {"HM100S17", "SURFBORD"})
        driver.onShown(name, [&](ui::Screen* sc, int) {
            expectUsableLayout(sc);
            checked.push_back(sc->name());
            sc->close();
        });
    notestest::runEditor(env, driver, "Notes http://example.org/ here", [&](notes::HM100S09* ed) {
        expectUsableLayout(ed);
        checked.push_back(ed->name());
        ed->findChild<QPushButton*>("GetSource")->click();
        ed->findChild<QPushButton*>("cmdSurfBord")->click();
    });
    auto* v = new notes::HM100S34(env.s, "http://127.0.0.1:9/");
    ASSERT_TRUE(v->runModeless());
    v->showNormal();
    expectUsableLayout(v);
    checked.push_back(v->name());
    v->close();
    EXPECT_EQ(checked, (std::vector<QString>{"HM100S09", "HM100S17", "SURFBORD", "HM100S34"}));
}

// The editor and the picker fill the display with their frames on their first opening and on every
// later one (when a layout of theirs is saved and the host's window is smaller than the display):
// the bottom row of buttons lies on the display, and nothing moves when Save Changes appears.
TEST(NotesLayouts, EditorAndPickerFillTheDisplayOnEveryOpening) {
    Env env;
    Driver driver;
    notestest::makeSources(env, {{7, "Thomas, G.S.", "Climbing Roses Old and New"}});
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    env.s.vars.setLogical("useResize", true);
    env.s.vars.setNumber("scrwidth", area.width());
    env.s.vars.setNumber("scrheight", area.height());
    env.s.vars.setNumber("addtofont", 1);
    QDialog host;
    host.resize(area.width() / 2, area.height() / 2);
    host.show();
    env.s.setMainForm(&host);

    std::vector<QRect> editor, picker;
    auto onDisplay = [&](ui::Screen* sc, std::vector<QRect>& seen, std::initializer_list<const char*> bottomRow) {
        seen.push_back(sc->frameGeometry());
        EXPECT_TRUE(area.contains(sc->frameGeometry())) << sc->name().toStdString() << " leaves the display";
        for (const char* name : bottomRow) {
            auto* b = ctl<QWidget>(sc, name);
            EXPECT_TRUE(area.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << name;
        }
    };
    driver.onShown("HM100S17", [&](ui::Screen* sc, int) {
        onDisplay(sc, picker, {"BOOKordr", "AUTHORordr", "TITLEordr", "Escape"});
        sc->close();
    });
    for (int opening = 1; opening <= 2; ++opening) {
        notestest::runEditor(env, driver, "Notes", [&](notes::HM100S09* ed) {
            onDisplay(ed, editor, {"CHANGE", "PrintInfo", "cmdClose"});
            auto* print = ctl<QWidget>(ed, "PrintInfo");
            const QPoint printAt = print->mapTo(ed, QPoint(0, 0));
            auto* info = ed->findChild<QPlainTextEdit*>("INFO");
            info->moveCursor(QTextCursor::End);
            info->insertPlainText(" more");
            QApplication::processEvents();
            EXPECT_TRUE(ctl<QWidget>(ed, "CHANGE")->isVisible());
            EXPECT_EQ(print->mapTo(ed, QPoint(0, 0)), printAt) << "Print moves when Save Changes shows";
            click(ed, "GetSource");
        });
    }
    ASSERT_EQ(editor.size(), 2u);
    ASSERT_EQ(picker.size(), 2u);
    EXPECT_EQ(editor[1], editor[0]);
    EXPECT_EQ(picker[1], picker[0]);
}

}  // namespace
