// The captions that a first run seeds in the other language: every screen of the lists opened for
// real, every caption the language switch visits has its row (with the design caption as its
// English), the flag shows the other language and comes back to the design.
#include "common/captionseed.h"
#include "common/systables.h"
#include "hm620_screens.h"
#include "ui/captions.h"
#include "ui/k6rescale.h"

using namespace hm620test;

namespace {

using uitest::visitedCaptions;

TEST(CaptionSeed, EveryBuiltScreenSwitchesToTheOtherLanguageAndBack) {
    Env e;
    // The default folder's captions as a first run writes them.
    for (const char* ext : {".dbf", ".cdx", ".fpt"}) fs::remove(e.sysDir.path() / (std::string("captions") + ext));
    rt::makeDefaultFolder(e.sysDir.path());
    e.family("Rosaceae", 1, "U", "notes");
    e.genus("Rosa", "");
    uitest::appendRow(e.sysDir.path(), "proglog", {{"PROGNAME", S("HM620")}, {"OKVERSION", N(6)}});

    std::map<std::string, const rt::ScreenCaptions*> seeded;
    for (const auto* list : rt::captionLists())
        for (const rt::ScreenCaptions& sc : *list) seeded[sc.screen] = &sc;

    for (const auto& [name, seed] : seeded) {
        SCOPED_TRACE(name);
        std::map<std::string, const rt::SeedCaption*> rows;
        for (const rt::SeedCaption& c : seed->captions) {
            const bool title = std::string(c.control) == name;
            rows[(c.dadname ? c.dadname : title ? "" : name) + "/" + c.control] = &c;
        }
        bool checked = false;
        auto check = [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            checked = true;
            // A list screen's title carries the program's version after the caption.
            auto same = [&](const std::string& key, const std::string& shown, const std::string& caption) {
                if (key == "/" + name) EXPECT_EQ(shown.rfind(caption, 0), 0u) << key << ": " << shown;
                else EXPECT_EQ(shown, caption) << key;
            };
            const auto design = visitedCaptions(sc);
            bool complete = true;
            for (const auto& [key, text] : design) {
                if (rows.count(key)) {
                    same(key, text, rows[key]->english);
                } else {
                    ADD_FAILURE() << key << " \"" << text << "\" has no caption row";
                    complete = false;
                }
            }
            if (!complete) {
                sc->close();
                return;
            }
            sc->flagClick();
            for (const auto& [key, now] : visitedCaptions(sc))
                same(key, now, rows[key]->other ? rows[key]->other : design.at(key));
            sc->flagClick();
            for (const auto& [key, now] : visitedCaptions(sc)) same(key, now, design.at(key));
            sc->close();
        };
        e.driver.onShown(name.c_str(), check);
        if (!runScreen(e, name)) continue;  // another program's screen: its own tests open it
        EXPECT_TRUE(checked);
    }
}

}  // namespace
