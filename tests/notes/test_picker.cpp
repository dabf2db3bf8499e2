// The reference source picker HM100S17 over a real artsourc table: the three orders, the row kept
// across re-sorts, the placeholder, the ways out, and the screen-ratio scaling on every order.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>

#include "notes/HM100S17.h"
#include "notes_fixture.h"
#include "xbase/workarea.h"

namespace {

using namespace uitest;

// Each test gets a fresh fixture, so the order, the chosen source and the variables of one test
// never reach the next.
struct PickerTest : ::testing::Test {
    Env env;
    Driver driver;

    PickerTest() {
        // The rows stand in no sorted order by number, author or title, and one author is in lower
        // case, so a list left unsorted or sorted by bytes shows up.
        auto& t = notestest::makeSources(env, {{100, "brickell", "Encyclopedia"}, {9, "Austin", "roses for gardens"},
                                               {10, "Clark", "Alpines"}, {55, "Aaron", "Zinnias"}});
        // Records count from 1, so this is source 55. Its author would come first, its title last
        // and its number between 10 and 100, so listing it by mistake would upset every order.
        t.go(4);
        t.deleteRecord();  // Zinnias is never listed
    }

    // Runs the picker with ACT; returns the choice.
    std::optional<long> pick(const std::function<void(notes::HM100S17*)>& act) {
        // Starts at -1, which no source has, so a picker that never writes its result can be told
        // from one that reports no choice.
        std::optional<long> chosen = -1;
        driver.onShown("HM100S17", [&](ui::Screen* sc, int) {
            // ACT may already have closed the picker, and QPointer turns null if it is destroyed.
            // Only a picker still open is closed here, which lets runModal return.
            QPointer<ui::Screen> p(sc);
            act(static_cast<notes::HM100S17*>(sc));
            if (p && !p->closing()) p->close();
        });
        (new notes::HM100S17(env.s, &chosen))->runModal();
        return chosen;
    }
    // Source numbers in the order of the picker's own rows, the form in which the cases give their
    // expected order.
    static std::vector<double> numbers(notes::HM100S17* p) {
        std::vector<double> out;
        for (const auto& r : p->bm()) out.push_back(r.number);
        return out;
    }
};

TEST_F(PickerTest, OrdersTable) {
    struct Case {
        const char* button;  // empty: as opened
        char sortx;
        std::vector<double> order;
    };
    // The author order is the one that proves case is ignored: by bytes the lower-case brickell
    // would follow Clark and give 9, 10, 100 instead of 9, 100, 10.
    const std::vector<Case> cases = {
        {"", 'T', {10, 100, 9}},  // titles ignoring case: Alpines, Encyclopedia, roses...
        {"BOOKordr", 'B', {9, 10, 100}},
        {"AUTHORordr", 'A', {9, 100, 10}},  // Austin, brickell, Clark
        {"TITLEordr", 'T', {10, 100, 9}},
    };
    // One picker goes through all the cases, so each click re-sorts what the case before left
    // behind.
    pick([&](notes::HM100S17* p) {
        auto* list = p->findChild<QListWidget*>("BMindx");
        EXPECT_EQ(list->currentRow(), 0);
        // Row 1 differs from the row 0 selected at opening, so a re-sort that put the selection
        // back to the top would be noticed.
        list->setCurrentRow(1);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.sortx);
            if (*c.button) p->findChild<QPushButton*>(c.button)->click();
            EXPECT_EQ(p->sortx(), c.sortx);
            EXPECT_EQ(numbers(p), c.order);
            EXPECT_EQ(list->currentRow(), 1);  // the row number stays, whatever source it shows now
            for (const char* b : {"BOOKordr", "AUTHORordr", "TITLEordr"}) {
                // Exactly one of the three buttons matches the current order; it must be bold at
                // 10 points and the other two plain at 9.
                const bool active = std::string(b) == (c.sortx == 'B' ? "BOOKordr" : c.sortx == 'A' ? "AUTHORordr" : "TITLEordr");
                auto* button = p->findChild<QPushButton*>(b);
                EXPECT_EQ(button->font().bold(), active) << b;
                EXPECT_EQ(button->font().pointSize(), active ? 10 : 9) << b;
            }
        }
        // The last case leaves the title order, so row 1 is source 100. The number is
        // right-aligned in 4 places, the author padded to 60 (8 + 52) and the title to 80 (12 +
        // 68), with one blank between.
        EXPECT_EQ(p->bm()[1].text, " 100 brickell" + std::string(52, ' ') + " Encyclopedia" + std::string(68, ' '));
    });
}

TEST_F(PickerTest, WaysOutTable) {
    enum Way { DoubleClick, Quit, RightClick, Wheel, CloseBox };
    struct Case {
        Way way;
        std::optional<long> chosen;
        bool getout, back;
    };
    const std::vector<Case> cases = {
        {DoubleClick, 100, false, false}, {Quit, std::nullopt, false, false}, {RightClick, std::nullopt, true, false},
        {Wheel, std::nullopt, false, true}, {CloseBox, std::nullopt, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        // All cases share one Env, so a flag raised by the right-click or wheel case would
        // otherwise still be set in the next.
        env.s.vars.setLogical("getoutprog", false);
        env.s.vars.setLogical("goscreen1", false);
        const auto chosen = pick([&](notes::HM100S17* p) {
            // By number the rows are 9, 10, 100, which makes row 2 below source 100.
            p->findChild<QPushButton*>("BOOKordr")->click();
            auto* quit = p->findChild<QPushButton*>("Escape");
            switch (c.way) {
                case DoubleClick: {
                    auto* list = p->findChild<QListWidget*>("BMindx");
                    // The signal is emitted directly, so the row needs no mouse position and need
                    // not be scrolled into view.
                    emit list->itemDoubleClicked(list->item(2));
                    break;
                }
                case Quit: quit->click(); break;
                case RightClick: rightClick(quit); break;
                case Wheel: wheelTurn(quit); break;
                case CloseBox: p->close(); break;
            }
        });
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(env.s.vars.logical("getoutprog"), c.getout);
        EXPECT_EQ(env.s.vars.logical("goscreen1"), c.back);
        // A choice also leaves the artsourc work area on the chosen record, where a caller can
        // read its other fields.
        if (c.chosen) { EXPECT_EQ(env.s.data.area("artsourc").num("bookmagno"), *c.chosen); }
    }
}

TEST_F(PickerTest, ScaledOnceWhateverTheOrderClicks) {
    env.s.vars.setLogical("useResize", true);
    env.s.vars.setNumber("scrwidth", 1280);
    env.s.vars.setNumber("scrheight", 900);
    env.s.vars.setNumber("addtofont", 2);
    QDialog host;  // the host's window, whose frame the picker's is like
    host.show();
    env.s.setMainForm(&host);
    pick([&](notes::HM100S17* p) {
        auto* list = p->findChild<QListWidget*>("BMindx");
        EXPECT_EQ(p->frameGeometry().size(), QSize(1280, 900));  // the display, frame included
        const double scaledFont = list->font().pointSizeF();
        // A restored, smaller layout; then a new order scales the screen again, its fonts stay.
        p->resize(640, 420);
        // Choosing an order scales again from whatever size the window has now, so the width
        // returns from 640 to 1280.
        p->findChild<QPushButton*>("BOOKordr")->click();
        EXPECT_EQ(p->frameGeometry().width(), 1280);
        EXPECT_EQ(list->font().pointSizeF(), scaledFont);
        p->findChild<QPushButton*>("AUTHORordr")->click();
        // By now the screen has been scaled at opening and after two clicks. If addtofont were
        // added each time, the font would have grown by this point.
        EXPECT_EQ(list->font().pointSizeF(), scaledFont);
    });
}

}  // namespace
