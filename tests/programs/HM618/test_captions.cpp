// The captions a first run seeds for HM618's screens, each screen opened the way the user reaches it:
// the flag shows the other language and comes back.
#include "hm618_support.h"

using namespace hm618test;

namespace {

TEST(TypeCaptions, EveryScreenSwitchesToTheOtherLanguageAndBack) {
    Env env;
    SeededCaptionCheck check(env.sysDir.path(), rt::captionsHM618());
    env.type("SHRUB", "Shrub");
    env.plant("Rosa", "SHRUB");
    env.driver.onShown("HM618S03", [&](ui::Screen* sc, int) {
        check(sc);
        click(sc, "cmdClose");
    });
    env.driver.onShown("HM618S02", [&](ui::Screen* sc, int) {
        check(sc);
        click(sc, "NOPshow");
        click(sc, "cmdClose");
    });
    auto* list = env.openList();
    check(list);
    selectRow(list, "BMindx", 1);
    click(list, "cmdEdit");
    list->close();
    EXPECT_EQ(check.checked, (std::set<std::string>{"HM618S01", "HM618S02", "HM618S03"}));
}

}  // namespace
