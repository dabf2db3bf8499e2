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
    SeededCaptionCheck check(e.sysDir.path(), rt::captionsHM611());
    e.culture("A", "Water");
    e.culture("B", "Feed");
    for (const auto& [name, seed] : check.seeded) {
        SCOPED_TRACE(name);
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
        e.runModal<ui::Screen>(sc, [&](ui::Screen* shown) { check(shown); });
        e.s.data.closeAll();
    }
    EXPECT_EQ(check.checked,
              (std::set<std::string>{"HM000S01", "HM100S68", "HM611S01", "HM611S02", "HM611S03"}));
}

}  // namespace
