// The captions a first run seeds for HM641's screens, each screen opened the way the user reaches it:
// the flag shows the other language and comes back.
#include "hm641_support.h"

using namespace hm641test;

namespace {

TEST(OriginCaptions, EveryScreenSwitchesToTheOtherLanguageAndBack) {
    Env env;
    for (const char* ext : {".dbf", ".cdx", ".fpt"})
        fs::remove(env.sysDir.path() / (std::string("captions") + ext));
    rt::makeDefaultFolder(env.sysDir.path());
    env.origin(1, "Nursery");
    env.plant(1, "Acer", "palmatum");
    env.specimen(1, "A-01", 1);
    std::map<std::string, const rt::ScreenCaptions*> seeded;
    for (const rt::ScreenCaptions& sc : rt::captionsHM641()) seeded[sc.screen] = &sc;
    std::set<std::string> checked;
    auto check = [&](ui::Screen* sc) {
        const std::string name = sc->objectName().toStdString();
        ASSERT_TRUE(seeded.count(name)) << name;
        expectSeededCaptions(sc, *seeded.at(name));
        checked.insert(name);
    };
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
    EXPECT_EQ(checked, (std::set<std::string>{"HM641S01", "HM641S02", "HM641S03"}));
}

}  // namespace
