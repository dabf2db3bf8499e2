// The screens of HM641 at their smallest, opening and large sizes: labels beside the boxes they
// name, no control over another, counts and mode lines shown whole, the buttons kept in place when
// the count box shows.
#include "hm641_support.h"

using namespace hm641test;

namespace {

TEST(Layout, EveryScreenIsUsableFromItsSmallestSize) {
    Env env;
    env.origin(1, "Nursery");
    env.plant(1, "Abelia", "grandiflora");
    env.specimen(1, "2024-0001", 1);
    auto* list = env.openList();
    const auto checked = checkEveryLayout(env.driver, list, "HM641S02", "HM641S03", "ADDnew", "cmdEDIT", [](ui::Screen* sc) {
        // The count box that Calculate shows moves neither Calculate nor Show from under the pointer.
        const QPoint calc = ctl(sc, "cmdcalc")->mapTo(sc, QPoint()), show = ctl(sc, "NOPshow")->mapTo(sc, QPoint());
        click(sc, "cmdcalc");
        QApplication::processEvents();
        EXPECT_TRUE(ctl(sc, "NOP")->isVisible());
        EXPECT_EQ(ctl(sc, "cmdcalc")->mapTo(sc, QPoint()), calc);
        EXPECT_EQ(ctl(sc, "NOPshow")->mapTo(sc, QPoint()), show);
        // The count of a big database: six figures.
        ctl<QLineEdit>(sc, "NOP")->setText("123456");
    });
    EXPECT_EQ(checked, (std::vector<QString>{"HM641S02", "HM641S02", "HM641S03"}));
    list->close();
}

}  // namespace
