// The screens of HM618 at their smallest, opening and large sizes: labels beside the boxes they
// name, no control over another, counts and mode lines shown whole.
#include "hm618_support.h"

using namespace hm618test;

namespace {

TEST(Layout, EveryScreenIsUsableFromItsSmallestSize) {
    Env env;
    env.type("SHRUB", "Shrubs");
    for (int i = 0; i < 3; ++i) env.plant("Abelia", "SHRUB");
    std::vector<QString> checked;
    env.driver.onShown("HM618S03", [&](ui::Screen* sc, int) {
        expectUsableLayout(sc);
        checked.push_back(sc->name());
        sc->close();
    });
    env.driver.onShown("HM618S02", [&](ui::Screen* sc, int n) {
        // The count of a big database: six figures.
        if (n == 2) ctl<QLineEdit>(sc, "NOP")->setText("123456");
        expectUsableLayout(sc);
        checked.push_back(sc->name());
        if (n == 2) click(sc, "NOPshow");
        sc->close();
    });
    auto* list = env.openList();
    expectUsableLayout(list);
    click(list, "ADDnew");
    click(list, "cmdEdit");
    EXPECT_EQ(checked, (std::vector<QString>{"HM618S02", "HM618S02", "HM618S03"}));
    list->close();
}

}  // namespace
