// The captions a first run seeds for HM611's screens and the shared screens they open: every caption
// the language switch visits has its row, the flag shows the other language and comes back.
#include <set>

#include "common/captionseed.h"
#include "hm611_support.h"
#include "ui/HM000S01.h"
#include "ui/HM100S68.h"

using namespace hm611test;

namespace {

TEST(CultureCaptions, EveryScreenSwitchesToTheOtherLanguageAndBack) {
    Env e;
    // Env has already made a captions table. It goes together with its index and memo files, so
    // that makeDefaultFolder seeds a new one as on a first run.
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) fs::remove(e.sysDir.path() / (std::string("captions") + ext));
    rt::makeDefaultFolder(e.sysDir.path());
    e.culture("A", "Water");
    e.culture("B", "Feed");
    std::map<std::string, const rt::ScreenCaptions*> seeded;
    for (const rt::ScreenCaptions& sc : rt::captionsHM611()) seeded[sc.screen] = &sc;
    for (const auto& [name, seed] : seeded) {
        SCOPED_TRACE(name);
        std::map<std::string, std::string> english, other;
        std::set<std::string> runTime;  // captions the screen sets while it runs
        for (const rt::SeedCaption& c : seed->captions) {
            // The key is parent/control. The parent defaults to the screen's name and is empty for
            // the screen's own title, which gives "/HM611S01" for the title and "HM611S01/cmdEdit"
            // for a button on it.
            const std::string key = (c.dadname ? c.dadname : std::string(c.control) == name ? "" : name) + "/" + c.control;
            english[key] = c.english;
            other[key] = c.other ? c.other : c.english;
            if (!c.other) runTime.insert(key);
        }
        auto check = [&](ui::Screen* sc) {
            auto same = [&](const std::map<std::string, std::string>& shown, const std::map<std::string, std::string>& want) {
                for (const auto& [key, text] : shown) {
                    // Only the captions shown are walked, so a seeded row that no control uses
                    // goes unnoticed here. The continue is needed because at() below would throw
                    // for a missing key.
                    if (!want.count(key)) {
                        ADD_FAILURE() << key << " \"" << text << "\" has no caption row";
                        continue;
                    }
                    if (runTime.count(key)) continue;
                    // A title may carry more text after its caption, such as the program version,
                    // so only its beginning is compared.
                    if (key == "/" + name) EXPECT_EQ(text.rfind(want.at(key), 0), 0u) << key << ": " << text;
                    else EXPECT_EQ(text, want.at(key)) << key;
                }
            };
            same(uitest::visitedCaptions(sc), english);
            sc->flagClick();
            same(uitest::visitedCaptions(sc), other);
            sc->flagClick();
            same(uitest::visitedCaptions(sc), english);
        };
        // The list screen is modeless and opens its own tables, so it runs through program(); the
        // others need tables, a current classification and a callcode set up first.
        if (name == "HM611S01") {
            e.program([&](hm611::HM611S01* sc) { check(sc); });
            continue;
        }
        e.openProgramTables();
        HM011P01::findCode(e.s, "A");
        e.s.vars.setLogical("adding", false);
        e.s.vars.setText("callcode", "HM100S6802");
        ui::Screen* sc = name == "HM611S02"   ? static_cast<ui::Screen*>(new hm611::HM611S02(e.s))
                         : name == "HM611S03" ? static_cast<ui::Screen*>(new hm611::HM611S03(e.s))
                         : name == "HM100S68" ? static_cast<ui::Screen*>(new ui::HM100S68(e.s))
                                              : static_cast<ui::Screen*>(new ui::HM000S01(e.s));
        e.runModal<ui::Screen>(sc, check);
        e.s.data.closeAll();
    }
    // Five is the list screen plus the four choices above. A further seeded screen would fall into
    // the last choice and be tested as HM000S01, so the count has to change with that chain.
    EXPECT_EQ(seeded.size(), 5u);
}

}  // namespace
