// HM611 from the host's menu over the demo database: the menu starts the program module from the
// programs folder (its list screen lives on in the event loop), a classification is added, changed,
// merged into and the demo's "Feed" deleted once the merge has left it unused; the screen's user-guide
// link opens the local page the suite ships. The tables pass `xbtool check` and read back through
// the independent reader.
#include <QElapsedTimer>

#include "hm611_support.h"

using namespace hm611test;

namespace {

// Gives a row number counted from 1, as selectRow takes it; callers that index the QListWidget
// themselves subtract 1. The match is by prefix, and descriptions are padded to a fixed width in
// the rows, so "Feed " with its blank finds the description "Feed" but not a longer word such as
// "Feeding". Without a match the test is marked failed and 0 comes back.
int rowOf(QWidget* sc, const char* list, const QString& begins) {
    const QStringList r = rows(sc, list);
    for (int i = 0; i < r.size(); ++i)
        if (r[i].startsWith(begins)) return i + 1;
    ADD_FAILURE() << "no row " << begins.toStdString();
    return 0;
}

TEST(EndToEnd, MenuStartsHM611OnTheDemoDatabase) {
    progtest::HostWorld w;
    w.s.vars.setText("ugLocPath", std::string(BIN_DIR) + "/../userguide/");
    w.s.vars.setText("puUserGuid", "L");
    // Counts the live rows of a table that carry "B", the code of the demo's "Feed". It is taken
    // before the program starts, so the numbers are the yardstick for what the merge has to move.
    const auto feedUse = [&](const char* table) {
        int n = 0;
        for (const auto& c : readBack(w.data, table, {"culturecd"})) n += c == "B";
        return n;
    };
    const int tasks = feedUse("tasks"), events = feedUse("spevents"), heads = feedUse("taskheds");
    // If nothing used Feed, the comparisons after the merge would hold with zero rows moved and
    // prove nothing.
    ASSERT_GT(tasks + events + heads, 0);
    const int careplanBefore = static_cast<int>(readBack(w.data, "careplan", {"culturecd"}).size());

    uitest::Driver driver;
    QPointer<ui::Screen> list;
    bool done = false;
    driver.onShown("HM611S01", [&](ui::Screen* sc, int n) {
        // The whole scenario runs inside the first showing of the list screen; a later showing
        // must not start it again.
        if (n != 1) return;
        list = sc;
        // Add.
        driver.onShown("HM611S02", [&](ui::Screen* s2, int) {
            type(s2, "culturede", "Hoe the beds");
            type(s2, "culturedea", "Beds hoed");
            click(s2, "cmdAdd");
        });
        click(sc, "ADDlink");
        // Change it.
        selectRow(sc, "BMindx", rowOf(sc, "BMindx", "Hoe the beds"));
        // The handler is set anew before each click that opens HM611S02, because the screen is
        // shown and acted on within the click.
        driver.onShown("HM611S02", [&](ui::Screen* s2, int) {
            EXPECT_EQ(boxText(s2, "ntasks"), "0");
            type(s2, "culturedea", "Beds hoed well");
            click(s2, "cmdChange");
        });
        click(sc, "cmdEdit");
        // Merge Feed into it.
        selectRow(sc, "BMindx", rowOf(sc, "BMindx", "Feed "));
        driver.onShown("HM611S03", [&](ui::Screen* s3, int) {
            EXPECT_EQ(boxText(s3, "srcTasks").toInt(), tasks);
            auto* l = ctl<QListWidget>(s3, "cultsx");
            // rowOf counts from 1 and QListWidget::item from 0, hence the subtraction.
            emit l->itemClicked(l->item(rowOf(s3, "cultsx", "Hoe the beds") - 1));
            // The answer has to be queued before the click, since the question is put while the
            // click is still being handled.
            w.dialogs->answer(rt::Answer::Yes);
            click(s3, "cmdMerge");
        });
        click(sc, "cmdMerge");
        // Feed is unused now: delete it.
        selectRow(sc, "BMindx", rowOf(sc, "BMindx", "Feed "));
        driver.onShown("HM611S02", [&](ui::Screen* s2, int) {
            // Zero tasks here shows that the merge has emptied Feed; a classification still in use
            // would be refused deletion.
            EXPECT_EQ(boxText(s2, "ntasks"), "0");
            w.dialogs->answer(rt::Answer::Yes);
            click(s2, "cmdDelete");
        });
        click(sc, "cmdEdit");
        // The user guide's local page.
        uitest::rightClick(ctl<QLabel>(sc, "UGlink"));  // menu: the scripted answer below
        done = true;
        sc->close();
    });
    // Queued before the menu action is triggered, because the right click on UGlink that uses it
    // happens inside the handler above.
    w.dialogs->menuBar(3);
    QAction* bar = w.menuBar("Plant Care Classifications - HM611");
    ASSERT_NE(bar, nullptr);
    bar->trigger();
    QElapsedTimer t;
    t.start();
    // The list screen is modeless, so the test itself turns the event loop. A QPointer becomes
    // null when its screen is deleted, so either a deleted or a closing screen ends the wait;
    // after 60 seconds it gives up and the assertion on done fails.
    while (t.elapsed() < 60000 && !(done && (list.isNull() || list->closing())))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents does not by itself carry out deletions posted with deleteLater at this level;
    // sending them here destroys the closed screens before the tables are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(done);

    const auto cultures = readBack(w.data, "cultures", {"culturecd", "culturede", "culturedea"});
    std::string added;
    for (const auto& c : cultures) {
        // The bars on both sides confine the match to the whole to-do field: "B|Feed|Fed" matches,
        // a done text of "Feed" at the end of the row does not.
        EXPECT_EQ(c.find("|Feed|"), std::string::npos) << c;
        // The code is the first character of the row, so "X|Hoe the beds|Beds hoed well" gives
        // "X". The letter is read back because it depends on which codes the demo leaves free.
        if (c.find("|Hoe the beds|Beds hoed well") != std::string::npos) added = c.substr(0, 1);
    }
    ASSERT_FALSE(added.empty());
    const auto count = [&](const char* table, const std::string& code) {
        int n = 0;
        for (const auto& c : readBack(w.data, table, {"culturecd"})) n += c == code;
        return n;
    };
    // Equal counts mean that each Feed row arrived under the new code and that no other row
    // carries it.
    EXPECT_EQ(count("tasks", added), tasks);
    EXPECT_EQ(count("spevents", added), events);
    EXPECT_EQ(count("taskheds", added), heads);
    // Care plan rows are not moved by the merge but deleted with the classification, so code "B"
    // disappears and the total falls as well.
    EXPECT_EQ(count("careplan", "B"), 0);
    EXPECT_LT(static_cast<int>(readBack(w.data, "careplan", {"culturecd"}).size()), careplanBefore);
    for (const char* t : {"cultures", "careplan", "tasks", "spevents", "taskheds"}) {
        std::string out;
        EXPECT_EQ(xbtoolCheck(w.data / (std::string(t) + ".dbf"), &out), 0) << t << "\n" << out;
    }
    const auto opened = w.dialogs->addresses();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/userguide/ug611s0101.html"), std::string::npos) << opened[0];
    EXPECT_FALSE(w.s.vars.exists("bm"));
}

// A data folder in code page 1250: a classification described with letters cp1252 lacks is added
// and changed; nothing reaches the error log.
TEST(EndToEnd, HM611OnADataFolderInCodePage1250) {
    plantdata::DemoOptions cp1250;
    cp1250.codePage = 1250;
    progtest::HostWorld w(cp1250);
    const QString task = QString::fromUtf8("Koszenie \u0142\u0105ki"), done = QString::fromUtf8("\u0141\u0105ka skoszona"),
                  changed = QString::fromUtf8("\u0141\u0105ka skoszona \u017cwawo");
    uitest::Driver driver;
    QPointer<ui::Screen> list;
    bool finished = false;
    driver.onShown("HM611S01", [&](ui::Screen* sc, int n) {
        if (n != 1) return;
        list = sc;
        driver.onShown("HM611S02", [&](ui::Screen* s2, int) {
            type(s2, "culturede", task);
            type(s2, "culturedea", done);
            click(s2, "cmdAdd");
        });
        click(sc, "ADDlink");
        selectRow(sc, "BMindx", rowOf(sc, "BMindx", task));
        driver.onShown("HM611S02", [&](ui::Screen* s2, int) {
            type(s2, "culturedea", changed);
            click(s2, "cmdChange");
        });
        click(sc, "cmdEdit");
        finished = true;
        sc->close();
    });
    w.menuBar("Plant Care Classifications - HM611")->trigger();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000 && !(finished && (list.isNull() || list->closing())))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(finished);
    const auto tasks = textsOf(w.data, "cultures", "culturede", "cp1250");
    const auto dones = textsOf(w.data, "cultures", "culturedea", "cp1250");
    // Both columns are read from the same table in the same order, so the position found among the
    // to-do texts picks the done text of the same record.
    const auto at = std::find(tasks.begin(), tasks.end(), task.toStdString());
    ASSERT_NE(at, tasks.end());
    EXPECT_EQ(dones[static_cast<size_t>(at - tasks.begin())], changed.toStdString());
    expectChecked(w.data, "cultures");
    EXPECT_TRUE(readBack(w.sys, "errfile", {"errnum"}).empty());
    EXPECT_FALSE(w.s.ended);
}

}  // namespace
