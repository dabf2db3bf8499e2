// The captions a first run seeds for HM618's screens, each screen opened the way the user reaches it:
// the flag shows the other language and comes back.
#include "hm618_support.h"

using namespace hm618test;

namespace {

TEST(TypeCaptions, EveryScreenSwitchesToTheOtherLanguageAndBack) {
    Env env;
    for (const char* ext : {".dbf", ".cdx", ".fpt"})
        fs::remove(env.sysDir.path() / (std::string("captions") + ext));
    rt::makeDefaultFolder(env.sysDir.path());
    env.type("SHRUB", "Shrub");
    env.plant("Rosa", "SHRUB");
    std::map<std::string, const rt::ScreenCaptions*> seeded;
    for (const rt::ScreenCaptions& sc : rt::captionsHM618()) seeded[sc.screen] = &sc;
    std::set<std::string> checked;
    auto check = [&](ui::Screen* sc) {
        const std::string name = sc->objectName().toStdString();
        ASSERT_TRUE(seeded.count(name)) << name;
        expectSeededCaptions(sc, *seeded.at(name));
        checked.insert(name);
    };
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
    EXPECT_EQ(checked, (std::set<std::string>{"HM618S01", "HM618S02", "HM618S03"}));
}

}  // namespace
