// The read-only browse window: the column layouts of the genus and plant browses, the record the
// user leaves on, and the layout kept per preference name in the resource file.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "ui/browse.h"
#include "uitest_support.h"
#include "xbase/workarea.h"

using namespace uitest;

namespace {

// Two small tables, opened in a fresh environment for each test. The pointers refer to work areas
// owned by the session in env, so they hold only while env lives.
struct BrowseTest : ::testing::Test {
    Env env;
    xb::WorkArea* plants = nullptr;
    xb::WorkArea* gendata = nullptr;
    void SetUp() override {
        const auto dir = env.dataDir.path();
        // Both tables get the same index tag on the upper-cased genus. It takes effect only where
        // a test calls setOrder; until then the records stand in the order they were appended.
        std::vector<xb::TagSpec> tags = {{"genus", "UPPER(genus)", "", false, false, false}};
        xb::CreateOptions opt;
        opt.tags = &tags;
        xb::DbfTable::create(dir / "plants.dbf",
                             {{"genus", 'C', 30, 0}, {"species", 'C', 30, 0}, {"subspecies", 'C', 30, 0},
                              {"cultivar", 'C', 30, 0}, {"colour", 'C', 30, 0}, {"comname", 'C', 30, 0}},
                             opt);
        xb::DbfTable::create(dir / "gendata.dbf", {{"genus", 'C', 30, 0}, {"comname", 'C', 30, 0}}, opt);
        plants = &env.s.data.use(dir, "plants");
        gendata = &env.s.data.use(dir, "gendata");
        // Appended out of alphabetical order on purpose: the natural order is Quercus, Acer,
        // Betula, so a browse that follows the tag shows a different sequence.
        for (auto [g, c] : {std::pair{"Quercus", "Oak"}, {"Acer", "Maple"}, {"Betula", "Birch"}})
            gendata->append({{"GENUS", S(g)}, {"COMNAME", S(c)}});
        plants->append({{"GENUS", S("Acer")}, {"SPECIES", S("palmatum")}, {"CULTIVAR", S("Bloodgood")},
                        {"COLOUR", S("red")}, {"COMNAME", S("Japanese maple")}});
        plants->append({{"GENUS", S("Betula")}, {"SPECIES", S("pendula")}, {"COMNAME", S("Silver birch")}});
    }
    // Runs WHILE_OPEN on the browse window once it is up, then closes it.
    void whenOpen(std::function<void(ui::BrowseWindow*)> whileOpen) {
        // The viewers block until their window closes, so this must be called before them. The
        // zero timer waits in the event queue and fires inside the window's own loop.
        QTimer::singleShot(0, [whileOpen] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<ui::BrowseWindow*>(w); b && b->isVisible()) {
                    whileOpen(b);
                    // Closing the window lets the viewer call return to the test, which then reads
                    // what WHILE_OPEN captured by reference.
                    b->accept();
                    return;
                }
            ADD_FAILURE() << "no browse window";
        });
    }
    // Headings from left to right as the user sees them: each visual position is turned into its
    // model column first, so moved columns show up in the result.
    static QStringList headings(QTableView* g) {
        QStringList out;
        for (int v = 0; v < g->horizontalHeader()->count(); ++v)
            out << g->model()->headerData(g->horizontalHeader()->logicalIndex(v), Qt::Horizontal).toString();
        return out;
    }
};

TEST_F(BrowseTest, LayoutsByArgumentAndTheRecordLeftOn) {
    struct Case {
        // The argument given to viewer(). Values 1 and 4 must give the same layout under the same
        // preference name.
        int near;
        const char* pref;
        QStringList heads;
        QString firstCell;
    } cases[] = {
        {1, "HM001s01", {"Genus", "Species", "Subspecies", "Cultivar", "Colour", "Comname"}, "Acer"},
        {4, "HM001s01", {"Genus", "Species", "Subspecies", "Cultivar", "Colour", "Comname"}, "Acer"},
        {2, "HM001s02", {"Comname", "Colour", "Genus", "Species", "Cultivar"}, "Japanese maple"},
        {3, "HM001s03", {"Cultivar", "Genus", "Species", "Subspecies", "Colour"}, "Bloodgood"},
    };
    for (const auto& c : cases) {
        // Record 2 is Betula, so the window has to open on row 1, counted from zero. The callback
        // then moves to row 0, which must leave record 1 current.
        plants->go(2);
        QString pref, cell;
        QStringList heads;
        // No row has this number, so a callback that never ran cannot pass the check.
        int openedOn = -1;
        whenOpen([&](ui::BrowseWindow* b) {
            pref = b->objectName();
            heads = headings(b->grid());
            cell = b->grid()->model()->index(0, 0).data().toString();
            openedOn = b->grid()->currentIndex().row();
            b->grid()->setCurrentIndex(b->grid()->model()->index(0, 0));
        });
        HM004P01::viewer(env.s, c.near);
        EXPECT_EQ(pref, c.pref);
        EXPECT_EQ(heads, c.heads);
        EXPECT_EQ(cell, c.firstCell);
        EXPECT_EQ(openedOn, 1);            // opened at the current record
        EXPECT_EQ(plants->recno(), 1u);    // the row the user left on is current
    }
    // The genus browse in the table's current order, opened at the end: nothing chosen stays at the end.
    gendata->setOrder("genus");
    gendata->goBottom();
    // One step past the last record puts the table at its end, where no row is current.
    gendata->skip();
    QStringList shown;
    whenOpen([&](ui::BrowseWindow* b) {
        EXPECT_EQ(b->objectName(), "HM001gen");
        EXPECT_EQ(headings(b->grid()), (QStringList{"Genus", "Comname"}));
        for (int r = 0; r < b->grid()->model()->rowCount(); ++r) shown << b->grid()->model()->index(r, 0).data().toString();
        EXPECT_FALSE(b->grid()->currentIndex().isValid());
    });
    HM004P01::GENviewer(env.s, 0);
    // Tag order: records 2, 3 and 1 of gendata.
    EXPECT_EQ(shown, (QStringList{"Acer", "Betula", "Quercus"}));
    EXPECT_TRUE(gendata->eof());
}

// Opens the same browse twice: the first time it changes columns and window, the second time it
// only reads what came back.
TEST_F(BrowseTest, LayoutIsKeptPerPreferenceName) {
    EXPECT_FALSE(ui::loadBrowseLayout(env.s, "HM001s02"));
    whenOpen([](ui::BrowseWindow* b) {
        QHeaderView* h = b->grid()->horizontalHeader();
        // Model column 2 is Genus. Moving it to the front turns Comname, Colour, Genus, Species,
        // Cultivar into Genus, Comname, Colour, Species, Cultivar.
        h->moveSection(h->visualIndex(2), 0);  // genus first
        // resizeSection counts model columns, not positions, so this widens Comname although Genus
        // now stands first.
        h->resizeSection(0, 173);
        b->setGeometry(40, 50, 610, 333);
    });
    HM004P01::viewer(env.s, 2);
    const auto kept = ui::loadBrowseLayout(env.s, "HM001s02");
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->widths.at(0), 173);
    // The order is indexed by model column and holds the visual position: column 2, Genus, is at
    // position 0.
    EXPECT_EQ(kept->order.at(2), 0);
    EXPECT_FALSE(ui::loadBrowseLayout(env.s, "HM001s01"));  // another name keeps its own

    QStringList heads;
    int width = 0;
    QSize size;
    whenOpen([&](ui::BrowseWindow* b) {
        heads = headings(b->grid());
        width = b->grid()->horizontalHeader()->sectionSize(0);
        size = b->size();
    });
    HM004P01::viewer(env.s, 2);
    EXPECT_EQ(heads, (QStringList{"Genus", "Comname", "Colour", "Species", "Cultivar"}));
    EXPECT_EQ(width, 173);
    EXPECT_EQ(size, QSize(610, 333));
    // The resource file holds one row per name, readable by any reader of the format.
    const auto file = env.sysDir.path() / "plantres.dbf";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Opened and closed twice under one name, yet still a single row: the second closing must not
    // append another.
    EXPECT_EQ(xb::DbfTable::open(env.sysDir.path(), "plantres")->recordCount(), 1u);
}

}  // namespace
