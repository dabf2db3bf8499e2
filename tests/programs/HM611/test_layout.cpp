// The screens of HM611 and the two shared screens it opens (the user-guide options and the help
// message) at their smallest, opening and large sizes: labels beside the boxes they name, no control
// over another, counts and mode lines shown whole.
#include "hm611_support.h"
#include "ui/HM000S01.h"
#include "ui/HM100S68.h"

using namespace hm611test;

namespace {

TEST(Layout, EveryScreenIsUsableFromItsSmallestSize) {
    Env e;
    e.culture("A", "Water", "Watered", true);
    e.culture("B", "Feed", "Fed");
    for (int i = 0; i < 3; ++i) e.row("tasks", {{"culturecd", S("A")}});
    std::vector<QString> checked;
    e.driver.onShown("HM611S02", [&](ui::Screen* sc, int) {
        expectUsableLayout(sc);
        checked.push_back(sc->name());
        sc->close();
    });
    e.driver.onShown("HM611S03", [&](ui::Screen* sc, int) {
        expectUsableLayout(sc);
        checked.push_back(sc->name());
        sc->close();
    });
    e.program([&](hm611::HM611S01* list) {
        expectUsableLayout(list);
        checked.push_back(list->name());
        click(list, "ADDlink");
        selectRow(list, "BMindx", 2);
        click(list, "cmdEdit");
        selectRow(list, "BMindx", 2);
        click(list, "cmdMerge");
    });
    EXPECT_EQ(checked, (std::vector<QString>{"HM611S01", "HM611S02", "HM611S02", "HM611S03"}));

    e.s.vars.setText("ugLocPath", "./");
    e.s.vars.setText("puUserGuid", "R");
    auto* opts = new ui::HM100S68(e.s);
    ASSERT_TRUE(opts->runModeless());
    QApplication::processEvents();
    EXPECT_TRUE(opts->isVisible());
    expectUsableLayout(opts);
    opts->close();

    uitest::appendRow(e.sysDir.path(), "messages",
                      {{"CALLCODE", S("HM611S0101")}, {"MESAGE", S("Double click on a line to edit it.")}});
    e.s.vars.setText("callcode", "HM611S0101");
    bool help = false;
    e.driver.onShown("HM000S01", [&](ui::Screen* sc, int) {
        expectUsableLayout(sc);
        help = true;
        sc->close();
    });
    (new ui::HM000S01(e.s))->runModal();
    EXPECT_TRUE(help);
}

}  // namespace
