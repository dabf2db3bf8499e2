// The notes editor's reference tools from the host's menu over the demo database: HM620's genera
// screen opens the family notes, Get lists the demo's reference sources, the chosen reference is
// dropped into the notes and saved to the family; the paste board keeps its text in the default
// folder.
#include <QListWidget>
#include <QPlainTextEdit>

#include "hm620_support.h"
#include "notes/HM100S09.h"
#include "xbase/workarea.h"

using namespace hm620test;

namespace {

TEST(NotesTools, ReferenceFromThePickerReachesTheFamilyNotes) {
    HostWorld w;
    QAction* hm620 = w.menuBar("Plant Family Names - HM620");
    ASSERT_NE(hm620, nullptr);
    std::string family;
    {
        auto f = xb::DbfTable::open(w.data, "families");
        family = xb::rtrim(f->get(1, f->requireField("family")).text);
    }

    uitest::Driver driver;
    QStringList sources;
    QString carried;
    driver.onShown("HM100S17", [&](ui::Screen* sc, int) {
        sources = rows(sc, "BMindx");
        auto* list = ctl<QListWidget>(sc, "BMindx");
        emit list->itemDoubleClicked(list->item(0));
    });
    driver.onShown("SURFBORD", [&](ui::Screen* sc, int) {
        ctl<QPlainTextEdit>(sc, "surfdata")->setPlainText("board text");
        click(sc, "cmdClose");
    });
    driver.onShown("HM100S09", [&](ui::Screen* sc, int) {
        auto* ed = static_cast<notes::HM100S09*>(sc);
        click(ed, "GetSource");
        carried = ed->carrying();
        ed->dropCarried(0);
        click(ed, "cmdSurfBord");
        click(ed, "CHANGE");
    });
    driver.onShown("HM620S03", [&](ui::Screen* sc, int) {
        click(sc, "EdFamilyNote");
        click(sc, "cmdClose");
    });
    driver.onShown("HM620S01", [&](ui::Screen* sc, int) {
        doubleClickRow(sc, "BMindx", 1);
        click(sc, "cmdClose");
    });
    hm620->trigger();

    // The demo's sources by title; the first is "Alpine Plants of Europe", number 9.
    ASSERT_GE(sources.size(), 8);
    EXPECT_TRUE(sources[0].startsWith("   9 Farrer, R.")) << sources[0].toStdString();
    EXPECT_EQ(carried, " [9]");
    const auto notes = readBack(w.data, "families", {"family", "famnotes"});
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front().substr(0, family.size() + 1 + 8), family + "|" + hex(" [9]"));
    const auto board = readBack(w.sys, "surfbord", {"surfdata"});
    EXPECT_EQ(board, std::vector<std::string>{"board text"});
}

}  // namespace
