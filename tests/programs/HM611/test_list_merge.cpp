// The list screen HM611S01 (rows, the actions on no row, the "None" row and a classification gone
// meanwhile) and the merge screen HM611S03 over a fixture that holds the source's code, its other
// letter case, the target's code and a deleted row in each of the three tables.
#include <QKeyEvent>

#include "common/text.h"
#include "hm611_support.h"

using namespace hm611test;

namespace {

TEST(CultureList, RowsAndPlaceholder) {
    Env e;
    // Water is written first and Feed second, so the expected order, Feed before Water, cannot
    // come from record order.
    e.culture("B", "Water", "Watered", true);
    e.culture("A", "Feed", "Fed");
    // The inner call appends the record and returns its number, which is then marked deleted; the
    // row must not show up in the list.
    e.deleteRecord("cultures", e.culture("C", "Gone"));
    e.program([&](hm611::HM611S01* sc) {
        // Builds a row as the list shows it: two descriptions padded to 25 characters with " - "
        // between them, five blanks, then the PHtrigger mark, "No " or "Yes***".
        auto row = [](const char* todo, const char* done, const char* ph) {
            return QString::fromStdString(rt::padr(todo, 25) + " - " + rt::padr(done, 25) + "     " + ph);
        };
        EXPECT_EQ(rows(sc, "BMindx"), (QStringList{row("Feed", "Fed", "No "), row("Water", "Watered", "Yes***")}));
        EXPECT_EQ(sc->windowTitle(), "HM611S01 - Plant Care Classifications   Prog.Version:-  8");
        EXPECT_EQ(sc->selectedRow(), 1);
    });
    // Checked after the screen has closed: initchar and initno are still set among the host
    // variables, while bm is gone and no table is left open.
    EXPECT_EQ(e.s.vars.textOr("initchar", ""), std::string(18, 'x'));
    EXPECT_EQ(e.s.vars.numberOr("initno", 0), 9999999);
    EXPECT_FALSE(e.s.vars.exists("bm"));
    EXPECT_TRUE(e.s.data.aliases().empty());
}

// Tries Edit, Merge and a double click in each state where no usable classification stands behind
// the selection.
TEST(CultureList, ActionsWithoutAClassification) {
    struct Case {
        const char* what;
        bool empty;     // an empty table (the "None" row)
        int row;        // row selected, 0 none
        bool goneMeanwhile;
        // Message boxes and wait windows are compared separately, because texts() does not include
        // the wait windows.
        std::vector<std::string> messages, waits;
    };
    // With no row selected there is no item to double click, so two messages come from the two
    // buttons. On the None row the double click is sent too but stays silent, so the count is
    // again two. For a vanished record each of the three actions shows its own wait window.
    const std::vector<Case> cases = {
        {"no row selected", false, 0, false, {"Select a Classification", "Select a Classification"}, {}},
        {"the None row", true, 1, false, {"Select a Classification", "Select a Classification"}, {}},
        {"deleted since the list was filled", false, 1, true, {},
         {"ERROR:- Original record not found", "ERROR:- Original record not found",
          "ERROR:- Original record not found"}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Env e;
        if (!k.empty) e.culture("A", "Water");
        e.program([&](hm611::HM611S01* sc) {
            auto* list = ctl<QListWidget>(sc, "BMindx");
            // The list opens with its first row selected, so the selection has to be cleared
            // explicitly.
            if (k.row == 0) list->setCurrentRow(-1);
            else selectRow(sc, "BMindx", k.row);
            // Record 1 is the only classification here. It is deleted behind the screen's back, so
            // the list still shows a row whose record is gone.
            if (k.goneMeanwhile) e.deleteRecord("cultures", 1);
            click(sc, "cmdEdit");
            click(sc, "cmdMerge");
            if (list->currentItem()) emit list->itemDoubleClicked(list->currentItem());
        });
        EXPECT_EQ(e.texts(), k.messages);
        std::vector<std::string> waits;
        for (const auto& r : e.dialogs->records())
            if (r.kind == ui::ScriptedDialogs::Kind::Wait) waits.push_back(r.spec.text);
        EXPECT_EQ(waits, k.waits);
    }
}

// Three tables with rows of "A" (the source), "a", "B" (the target) and a deleted "A" each.
struct MergeFixture : Env {
    // Each table gets records 1 to 5 with the codes A, a, B, A, A, and record 4 is then deleted.
    // That leaves two live rows of the source "A", one of "a" and one of the target "B"; spevents
    // gets a sixth record, so its source count is three.
    MergeFixture() {
        culture("A", "Water", "Watered");
        culture("a", "Aerate", "Aerated");
        culture("B", "Feed", "Fed", true);
        culture("C", "Prune", "Pruned");
        for (const char* t : {"tasks", "taskheds", "spevents"}) {
            double n = 0;
            for (const char* cd : {"A", "a", "B", "A", "A"}) {
                xb::ValueMap v{{"culturecd", S(cd)}, {"taskno", N(++n)}};
                // spevents is filled by plantno instead of taskno. The counter was already
                // advanced when the first map was built, so n is used here without another
                // increment.
                if (std::string(t) == "spevents") v = {{"culturecd", S(cd)}, {"plantno", N(n)}};
                row(t, v);
            }
            deleteRecord(t, 4);
        }
        // One more event of "A": the counts must sit under their own labels.
        row("spevents", {{"culturecd", S("A")}, {"plantno", N(9)}});
        // A care plan row of the source code, there to show that a merge leaves careplan alone.
        row("careplan", {{"plantno", N(1)}, {"culturecd", S("A")}});
    }
    // Reaches the merge screen through the list screen, so that the source comes from the selected
    // row as it does for a user. The merge screen is closed afterwards unless the action or a
    // completed merge has done so; otherwise the click on cmdMerge in the list would not return.
    void merge(const std::function<void(hm611::HM611S03*)>& act) {
        program([&](hm611::HM611S01* list) {
            driver.onShown("HM611S03", [&](ui::Screen* sc, int n) {
                if (n != 1) return;
                act(static_cast<hm611::HM611S03*>(sc));
                if (!sc->closing()) sc->close();
            });
            selectRow(list, "BMindx", 4);  // Water - the rows sort Aerate, Feed, Prune, Water
            click(list, "cmdMerge");
        });
    }
};

// The codes come in record order with deleted records left out, so a position in the result is not
// a record number: after record 4 is skipped, the fourth entry is record 5.
std::vector<std::string> liveCodes(Env& e, const std::string& table) { return e.codes(table); }

TEST(CultureMerge, MovesTheSourceRowsOnly) {
    MergeFixture e;
    e.dialogs->answer(rt::Answer::Yes);
    e.merge([&](hm611::HM611S03* sc) {
        EXPECT_EQ(sc->oCulturecd(), "A");
        EXPECT_EQ(boxText(sc, "srcde"), "Water");
        EXPECT_EQ(boxText(sc, "srcTasks"), "2");
        EXPECT_EQ(boxText(sc, "srcTaskheds"), "2");
        EXPECT_EQ(boxText(sc, "srcEvents"), "3");
        // No target is chosen yet, so Merge must be out of reach.
        EXPECT_FALSE(ctl<QAbstractButton>(sc, "cmdMerge")->isEnabled());
        EXPECT_FALSE(ctl<QCheckBox>(sc, "chkDelete")->isVisibleTo(sc));
        // Four classifications exist and the source is left out, since it cannot be merged into
        // itself.
        EXPECT_EQ(rows(sc, "cultsx").size(), 3);  // Aerate, Feed, Prune
        auto* list = ctl<QListWidget>(sc, "cultsx");
        // The signal is sent directly in place of a mouse click. Items count from 0, so item 1 is
        // Feed.
        emit list->itemClicked(list->item(1));
        EXPECT_EQ(sc->nuCultcd(), "B");
        EXPECT_EQ(boxText(sc, "tgtde"), "Feed");
        EXPECT_TRUE(ctl<QCheckBox>(sc, "tgtPH")->isChecked());
        // Only record 3 of tasks carries "B" before the merge.
        EXPECT_EQ(boxText(sc, "tgtTasks"), "1");
        click(sc, "cmdMerge");
        EXPECT_TRUE(sc->closing());
    });
    const auto msgs = e.texts();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[0],
              "Do you wish to MERGE the following classifications\n\n"
              "Merge Classification: Water : Watered (when Done)\n\n"
              "Merge INTO THIS     : Feed : Fed (when Done)\n\nDo you wish to continue?");
    EXPECT_EQ(msgs[1], "Classifications have been merged\nOriginal Classification has NOT been deleted\n\n"
                       "The Original Classification can now be edited and deleted");
    // Records 1 and 5 change from A to B, record 2 keeps its small "a" and record 3 was B already,
    // which gives B, a, B, B. Comparing codes without regard to letter case would have moved
    // record 2 as well.
    EXPECT_EQ(liveCodes(e, "tasks"), (std::vector<std::string>{"B", "a", "B", "B"}));
    EXPECT_EQ(liveCodes(e, "taskheds"), (std::vector<std::string>{"B", "a", "B", "B"}));
    EXPECT_EQ(liveCodes(e, "spevents"), (std::vector<std::string>{"B", "a", "B", "B", "B"}));
    // The deleted rows keep the source's code; careplan is not touched; both classifications stay.
    for (const char* t : {"tasks", "taskheds", "spevents"}) {
        // The table is opened directly because the reader behind codes() passes over deleted
        // records.
        auto tb = xb::DbfTable::open(e.data(), t);
        EXPECT_TRUE(tb->isDeleted(4));
        EXPECT_EQ(tb->get(4, tb->requireField("culturecd")).asText(), "A") << t;
    }
    EXPECT_EQ(e.codes("careplan"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(e.cultures().size(), 4u);
}

// The current row is the target however it was reached: the arrow keys move the target boxes and
// Merge with the highlight, and a click on the first row (current, but not chosen, on opening)
// chooses it.
TEST(CultureMerge, TheCurrentRowIsTheTarget) {
    MergeFixture e;
    e.dialogs->answer(rt::Answer::Yes);
    e.merge([&](hm611::HM611S03* sc) {
        auto* list = ctl<QListWidget>(sc, "cultsx");
        // sendEvent delivers the key press at once, so the target can be checked on the next line
        // without running the event loop.
        auto key = [&](Qt::Key k) {
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(list, &press);
        };
        EXPECT_EQ(list->currentRow(), 0);
        EXPECT_TRUE(sc->nuCultcd().empty());
        // Row 0 is already current, so this click changes no current row; a screen that listened
        // only for changes of the row would miss the choice.
        emit list->itemClicked(list->item(0));
        EXPECT_EQ(sc->nuCultcd(), "a");
        EXPECT_EQ(boxText(sc, "tgtde"), "Aerate");
        // Two steps down lead from row 0 to row 2, Prune, and the step up below returns to row 1,
        // Feed. The merge then has to use Feed, not the row clicked first.
        key(Qt::Key_Down);
        key(Qt::Key_Down);
        EXPECT_EQ(sc->nuCultcd(), "C");
        EXPECT_EQ(boxText(sc, "tgtde"), "Prune");
        key(Qt::Key_Up);
        EXPECT_EQ(list->currentRow(), 1);
        EXPECT_EQ(sc->nuCultcd(), "B");
        EXPECT_EQ(boxText(sc, "tgtde"), "Feed");
        EXPECT_EQ(boxText(sc, "tgtTasks"), "1");
        EXPECT_TRUE(ctl<QAbstractButton>(sc, "cmdMerge")->isEnabled());
        click(sc, "cmdMerge");
        EXPECT_TRUE(sc->closing());
    });
    EXPECT_NE(e.texts().at(0).find("Merge INTO THIS     : Feed : Fed"), std::string::npos);
    EXPECT_EQ(liveCodes(e, "tasks"), (std::vector<std::string>{"B", "a", "B", "B"}));
}

// Covers the ways a merge must not happen; where the task tables are read back afterwards they
// hold the codes they started with.
TEST(CultureMerge, TargetGoneNoAnswerAndOnlyClassification) {
    {
        SCOPED_TRACE("target deleted after the list was filled");
        MergeFixture e;
        e.merge([&](hm611::HM611S03* sc) {
            auto* list = ctl<QListWidget>(sc, "cultsx");
            // Record 3 is Feed, as the fixture writes Water, Aerate, Feed, Prune in that order.
            e.deleteRecord("cultures", 3);  // Feed
            emit list->itemClicked(list->item(1));
            EXPECT_EQ(boxText(sc, "tgtde"), "NOT FOUND");
            EXPECT_FALSE(ctl<QAbstractButton>(sc, "cmdMerge")->isEnabled());
        });
        EXPECT_TRUE(e.texts().empty());
    }
    {
        SCOPED_TRACE("target deleted after it was chosen");
        MergeFixture e;
        // Yes is queued so that the answer to a question, if one is put, cannot be what stops the
        // merge; the missing target must do it.
        e.dialogs->answer(rt::Answer::Yes);
        e.merge([&](hm611::HM611S03* sc) {
            auto* list = ctl<QListWidget>(sc, "cultsx");
            emit list->itemClicked(list->item(1));
            e.deleteRecord("cultures", 3);
            click(sc, "cmdMerge");
            EXPECT_FALSE(sc->closing());
            EXPECT_EQ(boxText(sc, "tgtde"), "NOT FOUND");
        });
        // The live records 1, 2, 3 and 5 still carry their first codes: the source was not moved
        // to a code without a classification.
        EXPECT_EQ(liveCodes(e, "tasks"), (std::vector<std::string>{"A", "a", "B", "A"}));
    }
    {
        SCOPED_TRACE("answer No");
        MergeFixture e;
        e.dialogs->answer(rt::Answer::No);
        e.merge([&](hm611::HM611S03* sc) {
            auto* list = ctl<QListWidget>(sc, "cultsx");
            emit list->itemClicked(list->item(1));
            click(sc, "cmdMerge");
            EXPECT_FALSE(sc->closing());
        });
        EXPECT_EQ(liveCodes(e, "spevents"), (std::vector<std::string>{"A", "a", "B", "A", "A"}));
    }
    {
        SCOPED_TRACE("the source is the only classification");
        Env e;
        e.culture("A", "Water");
        e.program([&](hm611::HM611S01* list) {
            e.driver.onShown("HM611S03", [&](ui::Screen* sc, int n) {
                EXPECT_EQ(rows(sc, "cultsx"), QStringList{"None"});
                auto* l = ctl<QListWidget>(sc, "cultsx");
                // The None row is a placeholder; clicking it must not count as choosing a target.
                emit l->itemClicked(l->item(0));
                EXPECT_FALSE(ctl<QAbstractButton>(sc, "cmdMerge")->isEnabled());
                sc->close();
            });
            // No selectRow is needed, because the list opens on its first row, here the only one.
            click(list, "cmdMerge");
        });
    }
}

}  // namespace
