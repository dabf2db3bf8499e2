// HM641S01: the list of origins (order, record numbers, placeholder), Edit and double-click, the
// selection after a delete, and the program variables after the program has ended.
#include "hm641_support.h"

using namespace hm641test;

namespace {

TEST(OriginList, RowsByDescriptionAsStoredAndThePlaceholder) {
    Env env;
    env.origin(1, "seed exchange");
    // "Auction" would sort before "Garden centre", so a deleted origin that slipped into the list
    // would shift the rows checked below.
    const uint32_t gone = env.origin(2, "Auction");
    env.deleteRecord("origins", gone);
    env.origin(3, "Nursery");
    env.origin(4, "Garden centre");
    auto* list = env.openList();
    EXPECT_TRUE(list->windowTitle().startsWith("HM641S01 - Origins for Specimens"));
    // Capitals before small letters; the deleted origin left out.
    EXPECT_EQ(rows(list, "ORIGSx"), (QStringList{"Garden centre", "Nursery", "seed exchange"}));
    const rt::VarArray& a = list->origs();
    // The array keeps the stored width: 13 characters and 7 blanks make 20. The list box shows the
    // same text trimmed.
    EXPECT_EQ(a.at(1, 1).asText(), "Garden centre       ");
    EXPECT_EQ(a.at(1, 2).asNumber(), 4);
    EXPECT_EQ(a.at(3, 2).asNumber(), 1);
    EXPECT_EQ(env.outcome(), (std::vector<int>{0, 0, 0}));
    list->close();

    Env empty;
    int opened = 0;
    // An accepted Add closes the screen, so the handler needs no Close click. The counter stays 0
    // while Edit and double-click are tried on the placeholder and becomes 1 with ADDnew.
    empty.driver.onShown("HM641S02", [&](ui::Screen* sc, int) {
        ++opened;
        type(sc, "originDe", "Seed packet");
        click(sc, "cmdADD");
    });
    list = empty.openList();
    EXPECT_EQ(rows(list, "ORIGSx"), QStringList{"None"});
    EXPECT_EQ(list->origs().at(1, 2).asNumber(), 9999999);
    click(list, "cmdEDIT");
    doubleClickRow(list, "ORIGSx", 1);
    EXPECT_EQ(opened, 0);
    click(list, "ADDnew");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(rows(list, "ORIGSx"), QStringList{"Seed packet"});
    // The first figure, 1, stands for an add; the second is the number given, which is 1 in an
    // empty table.
    EXPECT_EQ(empty.outcome(), (std::vector<int>{1, 1, 0}));
    list->close();
}

TEST(OriginList, DeletingTheLastRowSelectsTheFirstByEditAndByDoubleClick) {
    for (const bool byDoubleClick : {false, true}) {
        SCOPED_TRACE(byDoubleClick ? "double-click" : "Edit");
        Env env;
        env.origin(1, "Cuttings");
        env.origin(2, "Nursery");
        env.origin(3, "Seed");
        QStringList seen;
        // The description is noted at each opening, before anything is clicked. The first opening
        // deletes its origin and the second only closes, so seen tells which row each Edit or
        // double-click really reached.
        env.driver.onShown("HM641S02", [&](ui::Screen* sc, int n) {
            seen << ctl<QLineEdit>(sc, "originDe")->text();
            if (n == 1)
                click(sc, "cmdDELETE");  // no specimen uses it: no question
            else
                click(sc, "cmdClose");
        });
        auto* list = env.openList();
        if (byDoubleClick)
            doubleClickRow(list, "ORIGSx", 3);
        else {
            selectRow(list, "ORIGSx", 3);
            click(list, "cmdEDIT");
        }
        EXPECT_EQ(rows(list, "ORIGSx"), (QStringList{"Cuttings", "Nursery"}));
        // The list widget counts rows from 0, unlike selectRow and doubleClickRow, which count
        // from 1.
        EXPECT_EQ(ctl<QListWidget>(list, "ORIGSx")->currentRow(), 0);
        // No row is selected by the test here: Edit must open "Cuttings" from the selection that
        // the delete left behind.
        click(list, "cmdEDIT");
        EXPECT_EQ(seen, (QStringList{"Seed", "Cuttings"}));
        EXPECT_TRUE(env.texts().empty());
        click(list, "cmdClose");
        // openList returned with the list still open, so pending events are processed after Close
        // before the state left by the program is read.
        QApplication::processEvents();
        // What outlives the program: progname with its version, callcode; adding is released.
        EXPECT_EQ(env.s.vars.text("progname"), "HM641/3");
        EXPECT_EQ(env.s.vars.text("callcode"), std::string(10, ' '));
        EXPECT_FALSE(env.s.vars.exists("adding"));
        EXPECT_TRUE(env.s.data.aliases().empty());
    }
}

}  // namespace
