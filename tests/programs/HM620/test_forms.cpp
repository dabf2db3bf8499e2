// The forms of HM620 at their smallest size: every label stands next to the box it names (beside it
// on its left, or just above it; just below for a label that points "above"), and no control covers
// another (the buttons never cover a list); at their smallest and at the whole display they lie on
// the display with every control inside, and showing or hiding a control moves no other.
#include <QLabel>
#include <QTimer>

#include "hm620_screens.h"

using namespace hm620test;

namespace {

// Why LABEL does not stand next to BOX; empty when it does.
std::string notNextTo(const QLabel* label, const QWidget* box) {
    const QRect l = label->geometry().translated(label->parentWidget()->mapTo(label->window(), QPoint()));
    const QRect b = box->geometry().translated(box->parentWidget()->mapTo(box->window(), QPoint()));
    const int line = label->fontMetrics().height();
    const bool overlapsAcross = l.left() < b.right() && b.left() < l.right();
    const bool beside = l.right() <= b.left() && b.left() - l.right() < 3 * line && l.center().y() >= b.top() &&
                        l.center().y() <= b.bottom();
    const bool above = overlapsAcross && l.bottom() <= b.top() && b.top() - l.bottom() < line;
    const bool below = overlapsAcross && b.bottom() <= l.top() && l.top() - b.bottom() < line;
    if (label->text().contains("above")) return below ? "" : "is not just below its box";
    return beside || above ? "" : "is neither beside nor just above its box";
}

// Pairs of visible controls of SCREEN (not containers) whose rectangles overlap.
std::vector<std::string> overlaps(QWidget* screen) {
    std::vector<QWidget*> leaves;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->window() != screen || w->objectName().isEmpty() || w->objectName() == "lbImage")
            continue;
        if (w->parentWidget() != screen && w->parentWidget()->objectName().startsWith("qt_")) continue;
        if (w->objectName().startsWith("qt_")) continue;
        leaves.push_back(w);
    }
    std::vector<std::string> out;
    for (size_t i = 0; i < leaves.size(); ++i)
        for (size_t j = i + 1; j < leaves.size(); ++j) {
            QWidget *a = leaves[i], *b = leaves[j];
            if (a->isAncestorOf(b) || b->isAncestorOf(a)) continue;
            const QRect ra(a->mapTo(screen, QPoint()), a->size()), rb(b->mapTo(screen, QPoint()), b->size());
            if (ra.intersects(rb))
                out.push_back(a->objectName().toStdString() + " / " + b->objectName().toStdString());
        }
    return out;
}

TEST(Forms, LabelsStandNextToTheirBoxesAndNothingOverlapsAtTheSmallestSize) {
    struct Case {
        const char* screen;
        std::vector<std::pair<const char*, const char*>> labels;  // label, the box it names
    };
    const std::vector<Case> cases = {
        {"HM620S01", {}},
        {"HM620S02", {{"lblFamilyName", "family"}, {"lblNotes", "FAMnotes"}}},
        {"HM620S03", {{"lblGenera", "GENSx"}}},
        {"HM620S04", {{"lblKey", "txtSearch"}, {"lblContinue", "txtMatch"}}},
        {"HM620S05",
         {{"lblGenus", "txtGenus"},
          {"lblCurrent", "txtCurrent"},
          {"lblNewFamily", "txtNewFamily"},
          {"lblKeyNew", "txtNewFamily"},
          {"lblClick", "txtMatch"}}},
    };
    Env e;
    e.family("Rosaceae", 1, "U", "notes");
    e.genus("Rosa", "U  1");
    uitest::appendRow(e.sysDir.path(), "proglog", {{"PROGNAME", S("HM620")}, {"OKVERSION", N(6)}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        bool checked = false;
        e.driver.onShown(c.screen, [&](ui::Screen* sc, int n) {
            if (n != 1) return;
            sc->resize(1, 1);  // as small as the window can be made
            QApplication::processEvents();
            // A window cannot be made smaller than its layout needs.
            EXPECT_GE(sc->minimumSize().width(), 1);
            EXPECT_EQ(sc->size(), sc->minimumSize().expandedTo(sc->minimumSizeHint()));
            for (const auto& [label, box] : c.labels) {
                auto* l = ctl<QLabel>(sc, label);
                auto* b = ctl<QWidget>(sc, box);
                if (!l || !b) continue;
                EXPECT_EQ(l->buddy(), b) << label;
                EXPECT_EQ(notNextTo(l, b), "") << label << " " << l->text().toStdString();
            }
            EXPECT_EQ(overlaps(sc), std::vector<std::string>{});
            uitest::expectStandsStill(sc);
            uitest::expectFitsTheDisplay(sc);
            checked = true;
            click(sc, "cmdClose");
        });
        EXPECT_TRUE(runScreen(e, c.screen));
        EXPECT_TRUE(checked);
    }
}

}  // namespace
