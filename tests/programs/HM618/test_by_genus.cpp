// HM618S03: the plants of a type counted by genus, opened from the work screen's Show, twice.
#include "hm618_support.h"

using namespace hm618test;

namespace {

// The clicks on the list open the work screen, whose handler presses Show twice, and each Show
// runs the HM618S03 handler that records the lines and the total.
TEST(PlantsByGenus, LinesInGenusOrderWithTotalsFromTheCurrentData) {
    Env env;
    env.type("CONI", "Conifers");
    env.type("NONE", "Nothing yet");
    for (const char* g : {"Pinus", "Abies", "Abies", "abies", "", "Abies"}) env.plant(g, "CONI");
    // Added and then deleted, so it must not raise the Abies count from 3 to 4.
    env.deleteRecord("plants", env.plant("Abies", "CONI"));
    env.plant("Abies", "TREE");
    env.plant("Abies", "CONIF");  // a longer code is another type
    // Genera are grouped and sorted by exact letters: the blank genus first, then capitals, then
    // "abies" on its own line. 1 + 3 + 1 + 1 gives the total of 6.
    const QStringList conifers = {"         1 plants in:                               ",
                                  "         3 plants in: Abies                         ",
                                  "         1 plants in: Pinus                         ",
                                  "         1 plants in: abies                         "};
    std::vector<QStringList> seen;
    std::vector<QString> totals;
    env.driver.onShown("HM618S03", [&](ui::Screen* sc, int) {
        EXPECT_EQ(sc->windowTitle(), "HM618S03  -  Working with Plant Types");
        seen.push_back(rows(sc, "PLTSx"));
        totals.push_back(ctl<QLineEdit>(sc, "NOP")->text());
        EXPECT_EQ(ctl<QLineEdit>(sc, "group")->text().isEmpty(), false);
        click(sc, "cmdClose");
    });
    env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
        click(sc, "NOPshow");
        click(sc, "NOPshow");
        click(sc, "cmdClose");
    });
    auto* list = env.openList();
    selectRow(list, "BMindx", 1);
    click(list, "cmdEdit");
    selectRow(list, "BMindx", 2);
    click(list, "cmdEdit");
    list->close();
    // Two types with two Shows each; the assertion also guards the indexing below.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], conifers);
    EXPECT_EQ(seen[1], conifers);  // opened again: the cursor made anew, nothing counted twice
    EXPECT_EQ(totals[0], "6");
    EXPECT_EQ(totals[1], "6");
    // A type without plants shows a placeholder line, and its total is 0.
    EXPECT_EQ(seen[2], QStringList{"None"});
    EXPECT_EQ(totals[2], "0");
}

}  // namespace
