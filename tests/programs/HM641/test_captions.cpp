// The captions a first run seeds for HM641's screens, each screen opened the way the user reaches it:
// the flag shows the other language and comes back.
#include "hm641_support.h"

using namespace hm641test;

namespace {

TEST(OriginCaptions, EveryScreenSwitchesToTheOtherLanguageAndBack) {
    Env env;
    SeededCaptionCheck check(env.sysDir.path(), rt::captionsHM641());
    env.origin(1, "Nursery");
    env.plant(1, "Acer", "palmatum");
    env.specimen(1, "A-01", 1);
    env.driver.onShown("HM641S03", [&](ui::Screen* sc, int) {
        check(sc);
        click(sc, "cmdClose");
    });
    env.driver.onShown("HM641S02", [&](ui::Screen* sc, int) {
        check(sc);
        click(sc, "cmdcalc");
        click(sc, "NOPshow");
        click(sc, "cmdClose");
    });
    auto* list = env.openList();
    check(list);
    selectRow(list, "ORIGSx", 1);
    click(list, "cmdEDIT");
    list->close();
    EXPECT_EQ(check.checked, (std::set<std::string>{"HM641S01", "HM641S02", "HM641S03"}));
}

}  // namespace
