// The screens of HM618 at their smallest, opening and large sizes: labels beside the boxes they
// name, no control over another, counts and mode lines shown whole.
#include "hm618_support.h"

using namespace hm618test;

namespace {

TEST(Layout, EveryScreenIsUsableFromItsSmallestSize) {
    Env env;
    env.type("SHRUB", "Shrubs");
    for (int i = 0; i < 3; ++i) env.plant("Abelia", "SHRUB");
    auto* list = env.openList();
    // The count of a big database: six figures.
    const auto checked = checkEveryLayout(env.driver, list, "HM618S02", "HM618S03", "ADDnew", "cmdEdit",
                                          [](ui::Screen* sc) { ctl<QLineEdit>(sc, "NOP")->setText("123456"); });
    EXPECT_EQ(checked, (std::vector<QString>{"HM618S02", "HM618S02", "HM618S03"}));
    list->close();
}

}  // namespace
