// HM641 from the host's menu over a demo database of the older kind, without the table ssptypes: the
// program starts, lists the origins, adds one, shows the specimens of another (named without
// subspecies types), deletes the new one and ends; the tables pass `xbtool check`.
#include "hm641_support.h"

using namespace hm641test;

namespace {

TEST(EndToEnd, MenuStartsHM641OnADataFolderWithoutSsptypes) {
    plantdata::DemoOptions older;
    older.structure = plantdata::Structure::newest().without(plantdata::Newer::SubspeciesTypes);
    HostWorld w(older);
    ASSERT_FALSE(fs::exists(w.data / "ssptypes.dbf"));
    QAction* bar = w.menuBar("Origins for Specimens - HM641");
    ASSERT_NE(bar, nullptr);

    // The specimens of the first origin of the demo database, counted on disk.
    double firstCd = 0;
    std::string firstDe;
    size_t firstSpecimens = 0;
    {
        auto o = xb::DbfTable::open(w.data, "origins");
        ASSERT_GT(o->recordCount(), 0u);
        firstCd = o->get(1, o->requireField("origincd")).asNumber();
        firstDe = xb::rtrim(o->get(1, o->requireField("originde")).text);
        auto sp = xb::DbfTable::open(w.data, "specimen");
        const int f = sp->requireField("origincd");
        for (uint32_t r = 1; r <= sp->recordCount(); ++r)
            if (!sp->isDeleted(r) && sp->get(r, f).asNumber() == firstCd) ++firstSpecimens;
    }

    QStringList listed, usage;
    QString usageCount;
    int outcomeAfterAdd = -1;
    uitest::Driver driver;
    driver.onShown("HM641S03", [&](ui::Screen* sc, int) {
        usage = rows(sc, "PLTSx");
        usageCount = ctl<QLineEdit>(sc, "NOP")->text();
        click(sc, "cmdClose");
    });
    driver.onShown("HM641S02", [&](ui::Screen* sc, int n) {
        if (n == 1) {
            type(sc, "originDe", "Village fete");
            click(sc, "cmdADD");
            if (sc->isVisible()) sc->close();  // refused: the checks below tell
        } else if (n == 2) {
            click(sc, "NOPshow");
            click(sc, "cmdClose");
        } else {
            click(sc, "cmdDELETE");
            if (sc->isVisible()) sc->close();
        }
    });
    driver.onShown("HM641S01", [&](ui::Screen* sc, int) {
        EXPECT_TRUE(sc->windowTitle().endsWith("   Prog.Version:-  3"));
        click(sc, "ADDnew");
        outcomeAfterAdd = static_cast<int>(w.s.data.area("wf100S23a").num("optPicked"));
        listed = rows(sc, "ORIGSx");
        doubleClickRow(sc, "ORIGSx", listed.indexOf(QString::fromStdString(firstDe)) + 1);
        doubleClickRow(sc, "ORIGSx", rows(sc, "ORIGSx").indexOf("Village fete") + 1);
        click(sc, "cmdClose");
    });
    bar->trigger();  // the list is modal: this returns when the program has ended

    EXPECT_TRUE(listed.contains("Village fete"));
    EXPECT_TRUE(listed.contains(QString::fromStdString(firstDe)));
    EXPECT_EQ(outcomeAfterAdd, 1);
    EXPECT_EQ(usageCount.toStdString(), std::to_string(firstSpecimens));
    if (firstSpecimens > 0) {
        EXPECT_EQ(static_cast<size_t>(usage.size()), firstSpecimens);
        for (const QString& l : usage) EXPECT_FALSE(l.contains("not found")) << l.toStdString();
    }
    // The first-use notice of the list screen at most; nothing about missing tables or errors.
    EXPECT_LE(w.dialogs->texts().size(), 1u);
    EXPECT_EQ(w.s.handlerName(), "errtrapa");
    EXPECT_TRUE(w.s.data.aliases().empty());
    EXPECT_EQ(w.s.vars.text("progname"), "HM641/3");
    const auto origins = readBack(w.data, "origins", {"originde"});
    EXPECT_EQ(std::count(origins.begin(), origins.end(), "Village fete"), 0);
    for (const char* t : {"origins", "specimen"}) expectChecked(w.data, t);
}

// A data folder in code page 1250: an origin described with letters cp1252 lacks is added and
// changed; nothing reaches the error log.
TEST(EndToEnd, HM641OnADataFolderInCodePage1250) {
    plantdata::DemoOptions cp1250;
    cp1250.codePage = 1250;
    HostWorld w(cp1250);
    const QString added = QString::fromUtf8("\u0141\u0105ka pod lasem"), changed = QString::fromUtf8("\u0141\u0105ka za \u017cytem");
    QStringList afterAdd, afterChange;
    uitest::Driver driver;
    driver.onShown("HM641S02", [&](ui::Screen* sc, int n) {
        if (n == 1) {
            type(sc, "originDe", added);
            click(sc, "cmdADD");
        } else {
            type(sc, "originDe", changed);
            click(sc, "cmdCHANGE");
        }
        if (sc->isVisible()) sc->close();  // refused: the checks below tell
    });
    driver.onShown("HM641S01", [&](ui::Screen* sc, int) {
        click(sc, "ADDnew");
        afterAdd = rows(sc, "ORIGSx");
        doubleClickRow(sc, "ORIGSx", afterAdd.indexOf(added) + 1);
        afterChange = rows(sc, "ORIGSx");
        click(sc, "cmdClose");
    });
    w.menuBar("Origins for Specimens - HM641")->trigger();
    EXPECT_TRUE(afterAdd.contains(added)) << afterAdd.join("\n").toStdString();
    EXPECT_TRUE(afterChange.contains(changed)) << afterChange.join("\n").toStdString();
    const auto origins = textsOf(w.data, "origins", "originde", "cp1250");
    EXPECT_NE(std::find(origins.begin(), origins.end(), changed.toStdString()), origins.end());
    EXPECT_EQ(std::find(origins.begin(), origins.end(), added.toStdString()), origins.end());
    expectChecked(w.data, "origins");
    EXPECT_TRUE(readBack(w.sys, "errfile", {"errnum"}).empty());
    EXPECT_FALSE(w.s.ended);
}

}  // namespace
