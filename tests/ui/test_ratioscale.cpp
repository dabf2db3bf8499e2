// HM004P01's screen-ratio scaling and placement over a fixture form of controls placed by position:
// the form's size and ratios, each control's geometry and font, list column widths, grids, a page
// frame's pages, a second call in a row, a form of zero size, and the four placement procedures.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/ratioscale.h"
#include "uitest_support.h"

namespace {

using namespace uitest;

template <class W>
W* at(QWidget* parent, const char* name, QRect g, W* w) {
    w->setObjectName(name);
    w->setParent(parent);
    w->setGeometry(g);
    QFont f = w->font();
    f.setPointSize(10);
    w->setFont(f);
    return w;
}

// A form of WIDTH x HEIGHT: a button, a three-column list, a one-column list, a grid, a page frame
// whose page holds a box and a container with a box inside.
struct Form {
    QDialog form;
    QPushButton* button;
    QListWidget *list3, *list1;
    QTableWidget* grid;
    QTabWidget* frame;
    QLineEdit *onPage, *inContainer;
    QGroupBox* container;

    Form(int width, int height) {
        form.setObjectName("FORM");
        form.setMinimumSize(0, 0);
        form.resize(width, height);
        button = at(&form, "cmdOK", QRect(10, 20, 100, 30), new QPushButton("OK"));
        list3 = at(&form, "lst3", QRect(120, 20, 180, 100), new QListWidget);
        list3->setProperty("columnCount", 3);
        list3->setProperty("columnWidths", "50,100,30");
        list1 = at(&form, "lst1", QRect(120, 130, 100, 60), new QListWidget);
        grid = at(&form, "grd", QRect(310, 20, 200, 100), new QTableWidget(3, 2));
        grid->horizontalHeader()->resizeSection(0, 60);
        grid->horizontalHeader()->resizeSection(1, 80);
        grid->verticalHeader()->setDefaultSectionSize(20);
        frame = at(&form, "pgf", QRect(10, 200, 300, 150), new QTabWidget);
        auto* page = new QWidget;
        page->setObjectName("page1");
        frame->addTab(page, "One");
        onPage = at(page, "txtPage", QRect(5, 5, 100, 20), new QLineEdit);
        container = at(page, "cnt", QRect(5, 40, 150, 60), new QGroupBox);
        inContainer = at(container, "txtInner", QRect(4, 20, 80, 20), new QLineEdit);
    }
};

struct RatioTest : ::testing::Test {
    Env env;
    // The host's window, shown: its frame is the window system's frame of the suite's windows.
    QDialog host;
    QMargins frame;
    void SetUp() override {
        host.resize(200, 100);
        host.show();
        QApplication::processEvents();
        const QRect in = host.geometry(), out = host.frameGeometry();
        frame = QMargins(in.left() - out.left(), in.top() - out.top(), out.right() - in.right(), out.bottom() - in.bottom());
        env.s.setMainForm(&host);
    }
    // The room a window filling a display of W x H leaves inside its frame.
    QSize room(double w, double h) const {
        return QSize(w - frame.left() - frame.right(), h - frame.top() - frame.bottom());
    }
    void display(double w, double h, std::optional<double> addtofont = std::nullopt) {
        env.s.vars.setNumber("scrwidth", w);
        env.s.vars.setNumber("scrheight", h);
        if (addtofont)
            env.s.vars.setNumber("addtofont", *addtofont);
        else
            env.s.vars.release("addtofont");
    }
    double ratio(const char* name) { return env.s.vars.number(name); }
};

QRect scaled(QRect g, double wr, double hr) {
    return QRect(std::lround(g.x() * wr), std::lround(g.y() * hr), std::lround(g.width() * wr), std::lround(g.height() * hr));
}

TEST_F(RatioTest, RescaleTable) {
    struct Case {
        const char* what;
        int w, h;
        double sw, sh;
        bool scales;
    };
    const std::vector<Case> cases = {
        {"767 on 1280 x 1024", 767, 484, 1280, 1024, true},
        {"narrower and higher: widened and made lower", 640, 900, 1280, 720, true},
        {"as wide as the display: left alone, even when lower", 1280, 400, 1280, 1024, false},
        {"wider than the display", 1400, 800, 1280, 1024, false},
        {"odd sizes", 333, 211, 1366, 768, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        display(c.sw, c.sh, 2);
        Form f(c.w, c.h);
        f.form.move(40, 30);
        const QRect button = f.button->geometry();
        HM004P01::rescale(env.s, &f.form);
        const QSize filled = room(c.sw, c.sh);
        const double wr = double(filled.width()) / c.w, hr = double(filled.height()) / c.h;
        EXPECT_DOUBLE_EQ(ratio("widthratio"), wr);
        EXPECT_DOUBLE_EQ(ratio("heightratio"), hr);
        if (!c.scales) {
            EXPECT_EQ(f.form.size(), QSize(c.w, c.h));
            EXPECT_EQ(f.form.pos(), QPoint(40, 30));
            EXPECT_EQ(f.button->geometry(), button);
            EXPECT_EQ(f.button->font().pointSize(), 10);
            continue;
        }
        EXPECT_EQ(f.form.size(), filled);  // exactly the display less the frame, no rounding drift
        EXPECT_EQ(f.form.pos(), QPoint(0, 0));
        EXPECT_EQ(f.button->geometry(), scaled(button, wr, hr));
        EXPECT_EQ(f.button->font().pointSize(), 12);
        // A second call in a row changes nothing.
        const QRect once = f.button->geometry();
        const QString widths = f.list3->property("columnWidths").toString();
        HM004P01::rescale(env.s, &f.form);
        EXPECT_EQ(f.form.size(), filled);
        EXPECT_EQ(f.button->geometry(), once);
        EXPECT_EQ(f.button->font().pointSize(), 12);
        EXPECT_EQ(f.list3->property("columnWidths").toString(), widths);
    }
}

TEST_F(RatioTest, FontsGrowOnceEvenWhenALayoutWasRestoredBetween) {
    display(1280 + frame.left() + frame.right(), 1024 + frame.top() + frame.bottom());  // addtofont not defined: 1
    Form f(640, 512);
    HM004P01::rescale(env.s, &f.form);
    EXPECT_EQ(f.button->font().pointSize(), 11);
    EXPECT_EQ(f.grid->font().pointSize(), 20);  // grids grow by the width ratio
    f.form.resize(640, 512);  // a saved, smaller layout restored over it
    HM004P01::rescale(env.s, &f.form);
    EXPECT_EQ(f.form.size(), QSize(1280, 1024));
    EXPECT_EQ(f.button->font().pointSize(), 11);
    EXPECT_EQ(f.grid->font().pointSize(), 20);
}

TEST_F(RatioTest, ListsGridsAndPages) {
    display(960 + frame.left() + frame.right(), 600 + frame.top() + frame.bottom(), 1);
    Form f(640, 400);  // 1.5 by 1.5 inside the frame
    const QRect page = f.onPage->geometry(), container = f.container->geometry(), inner = f.inContainer->geometry();
    HM004P01::rescale(env.s, &f.form);
    EXPECT_EQ(f.list3->property("columnWidths").toString(), "75,150,45");
    EXPECT_EQ(f.list1->property("columnWidths").toString(), QString::number(150));  // its new width
    EXPECT_EQ(f.grid->horizontalHeader()->sectionSize(0), 90);
    EXPECT_EQ(f.grid->horizontalHeader()->sectionSize(1), 120);
    EXPECT_EQ(f.grid->verticalHeader()->defaultSectionSize(), 30);
    EXPECT_EQ(f.grid->font().pointSize(), 15);
    // On a page: scaled once, not descended into; the container's inner box keeps its size.
    EXPECT_EQ(f.onPage->geometry(), scaled(page, 1.5, 1.5));
    EXPECT_EQ(f.onPage->font().pointSize(), 11);
    EXPECT_EQ(f.container->geometry(), scaled(container, 1.5, 1.5));
    EXPECT_EQ(f.inContainer->geometry(), inner);
    EXPECT_EQ(f.inContainer->font().pointSize(), 10);
}

TEST_F(RatioTest, ZeroSizeAndLayoutPlacedControls) {
    display(1280, 1024, 1);
    Form f(0, 0);
    f.form.resize(0, 0);
    env.s.vars.setNumber("widthratio", 7);
    HM004P01::rescale(env.s, &f.form);
    EXPECT_EQ(f.button->font().pointSize(), 10);
    EXPECT_EQ(ratio("widthratio"), 7);  // nothing taken from a form without a size

    // Controls in a layout: the layout places them; their fonts still grow.
    QDialog form;
    auto* lay = new QVBoxLayout(&form);
    auto* b = new QPushButton("x");
    b->setObjectName("cmdX");
    lay->addWidget(b);
    form.resize(640, 480);
    QFont fb = b->font();
    fb.setPointSize(9);
    b->setFont(fb);
    HM004P01::rescale(env.s, &form);
    EXPECT_EQ(form.size(), room(1280, 1024));
    EXPECT_EQ(b->font().pointSize(), 10);
}

TEST_F(RatioTest, PlacementTable) {
    struct Case {
        const char* what;
        double sw, sh;
        QSize sizeAfter;
        QPoint topLeft, centreOfParent, centre, absTopLeft;
    };
    // Form 300 x 200 at (50, 60); parent 1000 x 800 at (100, 100).
    const std::vector<Case> cases = {
        {"1530 x 968 doubles", 1530, 968, {600, 400}, {100 + 400 - 5, 100 + 400 - 5}, {200, 200}, {465, 284}, {925, 563}},
        {"765 wide: no scaling", 765, 484, {300, 200}, {50, 60}, {350, 300}, {232, 142}, {50, 60}},
        {"narrower still", 640, 480, {300, 200}, {50, 60}, {350, 300}, {170, 140}, {50, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        display(c.sw, c.sh, 1);
        QDialog parent;
        parent.setGeometry(100, 100, 1000, 800);
        auto place = [&](const std::function<void(QWidget*)>& how) {
            Form f(300, 200);
            f.form.move(50, 60);
            how(&f.form);
            EXPECT_EQ(f.form.size(), c.sizeAfter);
            return f.form.pos();
        };
        EXPECT_EQ(place([&](QWidget* w) { HM004P01::setTOPandLEFT(env.s, &parent, w); }), c.topLeft);
        EXPECT_EQ(place([&](QWidget* w) { HM004P01::setCentreofParent(env.s, &parent, w); }), c.centreOfParent);
        EXPECT_EQ(place([&](QWidget* w) { HM004P01::setCentre(env.s, w); }), c.centre);
        EXPECT_EQ(place([&](QWidget* w) { HM004P01::setAbsTopandleft(env.s, w); }), c.absTopLeft);
    }
    // A form not smaller than its parent is centred on the display.
    display(640, 480, 1);
    QDialog small;
    small.setGeometry(0, 0, 200, 150);
    Form f(300, 200);
    HM004P01::setCentreofParent(env.s, &small, &f.form);
    EXPECT_EQ(f.form.pos(), QPoint(170, 140));
}

}  // namespace
