// HM641S03: the specimens of an origin in the order of their plants' names, with a clear row for a
// specimen whose plant is missing; the count equals what Calculate shows.
#include <algorithm>

#include "hm641_support.h"

using namespace hm641test;

namespace {

TEST(OriginUsage, SpecimensByPlantNameAndTheCountOfCalculate) {
    Env env;
    env.origin(1, "Nursery");
    env.origin(2, "Seed packet");
    env.plant(1, "Zelkova", "serrata");
    env.plant(2, "Acer", "palmatum");
    env.specimen(1, "A-01", 1);
    env.specimen(2, "Z-09", 1);
    env.specimen(2, "M-05", 1);
    env.specimen(99, "Q-77", 1);  // its plant is not in the database
    env.specimen(1, "B-02", 2);
    env.deleteRecord("specimen", env.specimen(2, "D-04", 1));
    QStringList lines, none;
    QString calculated, shown, noneCount;
    env.driver.onShown("HM641S03", [&](ui::Screen* sc, int n) {
        EXPECT_EQ(sc->windowTitle(), "HM641S03  -  Specimens usage for an Origin");
        (n == 1 ? lines : none) = rows(sc, "PLTSx");
        (n == 1 ? shown : noneCount) = ctl<QLineEdit>(sc, "NOP")->text();
        if (n == 1) { EXPECT_EQ(ctl<QLineEdit>(sc, "originDe")->text(), "Nursery"); }
        click(sc, "cmdClose");
    });
    env.driver.onShown("HM641S02", [&](ui::Screen* sc, int n) {
        click(sc, "cmdcalc");
        if (n == 1) calculated = ctl<QLineEdit>(sc, "NOP")->text();
        click(sc, "NOPshow");
        click(sc, "cmdClose");
    });
    auto* list = env.openList();
    selectRow(list, "ORIGSx", 1);
    click(list, "cmdEDIT");
    list->close();
    const QString ref = "            ";  // gardref is 12 characters wide
    auto r = [&](const char* gardref, const char* text) { return QString(gardref) + ref.mid(int(strlen(gardref))) + " " + text; };
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], r("Q-77", "(plant 99 not found)"));
    // The two specimens of one plant side by side, in any order between them.
    QStringList acer = {lines[1], lines[2]};
    std::sort(acer.begin(), acer.end());
    EXPECT_EQ(acer, (QStringList{r("M-05", "Acer palmatum"), r("Z-09", "Acer palmatum")}));
    EXPECT_EQ(lines[3], r("A-01", "Zelkova serrata"));
    EXPECT_EQ(shown, "4");
    EXPECT_EQ(calculated, "4");

    // An origin no specimen uses.
    Env empty;
    empty.origin(5, "Swap");
    empty.driver.onShown("HM641S03", [&](ui::Screen* sc, int) {
        none = rows(sc, "PLTSx");
        noneCount = ctl<QLineEdit>(sc, "NOP")->text();
        click(sc, "cmdClose");
    });
    empty.driver.onShown("HM641S02", [&](ui::Screen* sc, int) {
        click(sc, "cmdcalc");
        calculated = ctl<QLineEdit>(sc, "NOP")->text();
        click(sc, "NOPshow");
        click(sc, "cmdClose");
    });
    list = empty.openList();
    click(list, "cmdEDIT");
    list->close();
    EXPECT_EQ(none, QStringList{"None"});
    EXPECT_EQ(noneCount, "0");
    EXPECT_EQ(calculated, "0");
}

}  // namespace
