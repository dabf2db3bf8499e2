// K6COMMON::rescale over one fixture screen that holds every kind of control and every name rule:
// the font size, bold, font name and colour each control ends with, the gates, and the override row
// of formposn.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ui/k6rescale.h"
#include "ui/picture.h"
#include "uitest_support.h"

namespace {

using namespace uitest;

// Builds a dialog by hand, lets K6COMMON::rescale change it, and compares fonts and palettes with
// a snapshot taken just before the call. The table kExpected drives both the snapshot and the
// checks, so a name listed there must exist in fixture(). RescaleTest puts the user's preferences
// into variables, and the colours and override rows into tables. The last test leaves rescale
// aside and asks ui::controlsOn which widgets it returns. These colours must equal colours 2 to 4
// of the mycolors row written in SetUp.
const QColor c2(10, 20, 30), c3(40, 50, 60), c4(70, 80, 90);
const char* kUserFont = "DejaVu Serif";

template <class W>
W* put(QWidget* parent, const char* name, W* w) {
    w->setObjectName(name);
    if (parent->layout()) parent->layout()->addWidget(w);
    return w;
}

// Changes only the family on a copy of the control's font, so size and bold stay as designed and
// the Courier cases differ from txtName in the font name alone.
QLineEdit* withFont(QLineEdit* e, const char* family) {
    QFont f = e->font();
    f.setFamily(family);
    e->setFont(f);
    return e;
}

// The fixture screen HM990S09.
std::unique_ptr<QDialog> fixture() {
    // The dialog owns every control through Qt's parent links, so the returned pointer frees the
    // whole screen; d is only a shorter handle for building it.
    auto form = std::make_unique<QDialog>();
    QDialog* d = form.get();
    d->setObjectName("HM990S09");
    new QVBoxLayout(d);
    put(d, "txtName", new QLineEdit(d));
    put(d, "lb_tasks", new QLabel("tasks", d));
    // Differs from lb_tasks only in case. findChild compares object names case-sensitively, so the
    // two are looked up as separate controls.
    put(d, "LB_Tasks", new QLabel("Tasks", d));
    put(d, "Lb_mixed", new QLabel("Mixed", d));
    put(d, "lblFormHead1", new QLabel("Heading", d));
    put(d, "TBname", new QLineEdit(d));
    put(d, "TB_code", new QLineEdit(d));
    put(d, "lblcolheadX", new QLineEdit(d));
    put(d, "lstItems", new QListWidget(d));
    put(d, "cboKinds", new QComboBox(d));
    put(d, "txtCourier", withFont(new QLineEdit(d), "Courier New"));
    put(d, "txtCourierNarrow", withFont(new QLineEdit(d), "Courier New Narrow"));
    put(d, "txtCourierShort", withFont(new QLineEdit(d), "Courier"));
    put(d, "Fsize", new QLineEdit(d));
    put(d, "cmdFontBold", new QPushButton("B", d));
    put(d, "Bold", new QCheckBox("Bold", d));
    put(d, "cmdSave", new QPushButton("Save", d));
    auto* frame = put(d, "pgfMain", new QTabWidget(d));
    // Created without a parent because addTab takes the page over; its own layout has to be there
    // before put() can place controls in it.
    auto* page = new QWidget;
    page->setObjectName("pgOne");
    new QVBoxLayout(page);
    frame->addTab(page, "One");
    put(page, "lblFormHead2", new QLabel("Page heading", page));
    put(page, "lb_page", new QLabel("page", page));
    put(page, "LB_onpage", new QLabel("On page", page));
    put(page, "lstOnPage", new QListWidget(page));
    put(page, "TBonpage", new QLineEdit(page));
    auto* group = put(d, "optGroup", new QGroupBox(d));
    new QVBoxLayout(group);
    put(group, "optA", new QRadioButton("A", group));
    put(group, "optB", new QRadioButton("B", group));
    auto* commands = put(d, "cmgGroup", new QGroupBox(d));
    new QVBoxLayout(commands);
    put(commands, "cmdA", new QPushButton("A", commands));
    // A QGroupBox like optGroup and cmgGroup, yet with another outcome: the controls inside those
    // two take the user's font, while the ones in here stay as designed.
    auto* box = put(d, "cntBox", new QGroupBox(d));
    new QVBoxLayout(box);
    put(box, "LB_inside", new QLabel("Inside", box));
    put(box, "txtInside", new QLineEdit(box));
    auto* grid = put(d, "grdRows", new QTableWidget(2, 2, d));
    grid->setHorizontalHeaderLabels({"Name", "Code"});
    // Has no entry in kExpected, so the tests only require that rescale gets through a screen
    // holding one.
    put(d, "imgPicture", new ui::ImageBox(d));
    return form;
}

// The digit names the colour constant: ListItems2 expects c2 as Base, DisabledBase3 expects c3 as
// Base of the disabled group, Background3 expects c3 as Window with the background filled, and
// Page4 expects c4 as Window.
enum Paint { None, ListItems2, DisabledBase3, Background3, Page4 };
struct Expect {
    const char* name;
    bool userSize;    // size and bold from the user (else as designed)
    bool userFamily;  // font name from the user (else as designed)
    Paint paint;
};

// What every control ends with under pufontsize 14, puuserfont DejaVu Serif, bold, colours on.
const Expect kExpected[] = {
    {"txtName", true, true, None},
    {"lb_tasks", false, true, Background3},        // lower-case lb_: size kept, painted ignoring case
    {"LB_Tasks", true, true, Background3},
    {"Lb_mixed", true, true, Background3},
    {"lblFormHead1", false, true, None},           // heading on the form keeps size and bold
    {"TBname", true, true, None},                  // TB without underscore: not painted
    {"TB_code", true, true, DisabledBase3},
    {"lblcolheadX", true, true, DisabledBase3},    // LBLCOLHEAD in any case
    {"lstItems", true, true, ListItems2},
    {"cboKinds", true, true, None},
    {"txtCourier", true, false, None},             // Courier New keeps its name
    {"txtCourierNarrow", true, false, None},       // ... and a longer name beginning with it
    {"txtCourierShort", true, true, None},         // a shorter part of it does not
    {"Fsize", false, false, None},                 // names within the font controls' text: untouched
    {"cmdFontBold", false, false, None},
    {"Bold", false, false, None},
    {"cmdSave", true, true, None},
    {"pgOne", true, true, Page4},                  // the page: its tab caption and background
    {"lblFormHead2", true, true, None},            // a heading on a page gets the user's size
    {"lb_page", false, true, Background3},
    {"LB_onpage", true, true, Background3},
    {"lstOnPage", true, true, ListItems2},
    {"TBonpage", true, true, None},
    {"optA", true, true, None},
    {"optB", true, true, None},
    {"cmdA", true, true, None},
    {"LB_inside", false, false, None},             // inside a plain container: nothing at all
    {"txtInside", false, false, None},
    {"grdRows", true, true, None},
};

// For a tab page the font that counts is the one on the frame's tab bar, not the page widget's
// own. The name must exist on the form, as the lookup result is not checked.
QFont shownFont(QWidget* form, const char* name) {
    QWidget* w = form->findChild<QWidget*>(name);
    if (QTabWidget* f = ui::frameOfPage(w)) return f->tabBar()->font();
    return w->font();
}

// Holds fonts and palettes by value, so the entries keep the old state while rescale alters the
// widgets.
struct Snapshot {
    std::map<std::string, QFont> fonts;
    std::map<std::string, QPalette> palettes;
};

Snapshot snap(QWidget* form) {
    Snapshot s;
    for (const Expect& e : kExpected) {
        s.fonts[e.name] = shownFont(form, e.name);
        s.palettes[e.name] = form->findChild<QWidget*>(e.name)->palette();
    }
    return s;
}

// Members are built in the order declared and destroyed in reverse, so the form comes after env
// and goes before it. Widgets need a QApplication to exist, so keep form below env.
struct RescaleTest : ::testing::Test {
    Env env;
    std::unique_ptr<QDialog> form = fixture();
    void SetUp() override {
        appendRow(env.sysDir.path(), "mycolors",
                  {{"SCHEMENO", N(1)}, {"R1", N(1)}, {"G1", N(2)}, {"B1", N(3)}, {"R2", N(10)}, {"G2", N(20)},
                   {"B2", N(30)}, {"R3", N(40)}, {"G3", N(50)}, {"B3", N(60)}, {"R4", N(70)}, {"G4", N(80)},
                   {"B4", N(90)}});
        auto& v = env.s.vars;
        v.setLogical("pucanusefiles", true);
        v.setNumber("pufontsize", 14);
        v.setText("puuserfont", kUserFont);
        v.setLogical("pufontbold", true);
        v.setLogical("pudocolors", true);
    }
    // Writes into the folder that defaultFolder names at the time of the call, so a test that
    // wants its own tables must switch the folder and create formposn first.
    void overrideRow(double user, const char* screen, const char* font, double size, bool bold) {
        appendRow(env.s.defaultFolder, "formposn",
                  {{"USERCD", N(user)}, {"FORMNAME", S(screen)}, {"USERFONT", S(font)}, {"USERFONTSZ", N(size)},
                   {"USERFONTBO", L(bold)}});
    }
    // Compares with the values given in SetUp, so it only suits tests that leave those variables
    // alone; the gates test changes them and does not call it.
    void expectVarsUnchanged() {
        EXPECT_EQ(env.s.vars.number("pufontsize"), 14);
        EXPECT_EQ(env.s.vars.text("puuserfont"), kUserFont);
        EXPECT_TRUE(env.s.vars.logical("pufontbold"));
    }
    // Looks at the current form, so the snapshot must be taken after any swap to a fresh one.
    void expectNothingChanged(const Snapshot& before) {
        for (const Expect& e : kExpected) {
            SCOPED_TRACE(e.name);
            EXPECT_EQ(shownFont(form.get(), e.name), before.fonts.at(e.name));
            EXPECT_EQ(form->findChild<QWidget*>(e.name)->palette(), before.palettes.at(e.name));
        }
    }
};

TEST_F(RescaleTest, EveryKindAndNameRule) {
    const Snapshot before = snap(form.get());
    K6COMMON::rescale(env.s, form.get());
    for (const Expect& e : kExpected) {
        SCOPED_TRACE(e.name);
        QWidget* w = form->findChild<QWidget*>(e.name);
        const QFont f = shownFont(form.get(), e.name), was = before.fonts.at(e.name);
        // One flag governs size and bold together, apart from the family: lb_tasks keeps its
        // designed size and weight but still becomes DejaVu Serif.
        EXPECT_EQ(f.pointSize(), e.userSize ? 14 : was.pointSize());
        EXPECT_EQ(f.bold(), e.userSize ? true : was.bold());
        EXPECT_EQ(f.family(), e.userFamily ? QString(kUserFont) : was.family());
        const QPalette p = w->palette();
        // Comparing two booleans tests both directions: lstItems must have c2 as its base colour,
        // and a control with any other paint must not.
        EXPECT_EQ(p.color(QPalette::Base) == c2, e.paint == ListItems2);
        EXPECT_EQ(p.color(QPalette::Disabled, QPalette::Base) == c3, e.paint == DisabledBase3);
        EXPECT_EQ(p.color(QPalette::Window) == c3 && w->autoFillBackground(), e.paint == Background3);
        // Controls on the page show the page's colour through, unless painted themselves.
        const bool onPage = w->parentWidget() && w->parentWidget()->objectName() == "pgOne";
        // Only direct children of the page count here. TBonpage shows c4 through, LB_onpage has
        // its own c3 instead, and lstOnPage has c2 as Base and c4 as Window.
        EXPECT_EQ(p.color(QPalette::Window) == c4, e.paint == Page4 || (onPage && e.paint != Background3));
    }
    // Groups and containers themselves, and the grid's column headings, keep their fonts.
    auto* grid = form->findChild<QTableWidget*>("grdRows");
    // txtInside is a control that rescale leaves alone, and its size comes from the snapshot, so
    // it gives the size the headings had before the call.
    EXPECT_EQ(grid->horizontalHeader()->font().pointSize(), before.fonts.at("txtInside").pointSize());
    EXPECT_NE(grid->horizontalHeader()->font().family(), QString(kUserFont));
    EXPECT_NE(form->findChild<QWidget*>("cntBox")->font().family(), QString(kUserFont));
    expectVarsUnchanged();
}

TEST_F(RescaleTest, GatesLeaveTheScreenAsDesigned) {
    // The first gate keeps size 14 and the user's font, so only the false pucanusefiles can be
    // what holds the screen back.
    struct Gate {
        const char* name;
        bool canUseFiles;
        double size;
        const char* font;
    } gates[] = {{"preference tables not usable", false, 14, kUserFont}, {"no size and no font", true, 0, ""}};
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.name);
        auto fresh = fixture();
        // The old form moves into fresh and is destroyed at the end of the pass, so each gate
        // starts from an unscaled screen.
        form.swap(fresh);
        env.s.vars.setLogical("pucanusefiles", g.canUseFiles);
        env.s.vars.setNumber("pufontsize", g.size);
        env.s.vars.setText("puuserfont", g.font);
        const Snapshot before = snap(form.get());
        K6COMMON::rescale(env.s, form.get());
        // Colours stay switched on in both gates, so the palette comparison shows that painting is
        // held back along with the fonts.
        expectNothingChanged(before);
    }
}

TEST_F(RescaleTest, OverrideRowOfTheUserAndScreen) {
    struct Row {
        const char* name;
        const char* font;
        double size;
        bool bold;
        int wantSize;  // 0: as designed
        const char* wantFamily;
        bool wantBold;
    } rows[] = {
        {"empty font name overrides nothing", "", 20, false, 14, kUserFont, true},
        {"font name with size 0 changes names only", "Noto Mono", 0, false, 0, "Noto Mono", false},
        {"font, size and bold", "Noto Mono", 11, false, 11, "Noto Mono", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A new folder for each row keeps the override rows of earlier passes out of the lookup.
        TempDir sys;
        env.s.defaultFolder = sys.path();
        rt::createSystemTable(sys.path(), "formposn");
        // Left without rows, but it has to exist: colours are on, and the call fails with
        // FileNotFound when the table is missing.
        rt::createSystemTable(sys.path(), "mycolors");
        // The only row expected to apply. The two after it ask for size 30 and bold, so picking
        // either by matching just the screen, or just the start of its name, would show in the
        // checks.
        overrideRow(7, "HM990S09", r.font, r.size, r.bold);
        overrideRow(8, "HM990S09", "Other User Font", 30, true);  // another user's row
        overrideRow(7, "HM990S0", "Prefix Font", 30, true);       // another screen's row
        auto fresh = fixture();
        form.swap(fresh);
        const Snapshot before = snap(form.get());
        K6COMMON::rescale(env.s, form.get());
        const QFont f = form->findChild<QWidget*>("txtName")->font();
        EXPECT_EQ(f.family(), QString(r.wantFamily));
        // With wantSize 0 the designed size must survive, and bold is then not checked. The first
        // row keeps 14 although its record says 20, since its font name is empty.
        EXPECT_EQ(f.pointSize(), r.wantSize ? r.wantSize : before.fonts.at("txtName").pointSize());
        if (r.wantSize) {
            EXPECT_EQ(f.bold(), r.wantBold);
        }
        expectVarsUnchanged();
    }
}

TEST_F(RescaleTest, FontVariablesComeBackWhenTheCallFails) {
    TempDir sys;  // formposn with an override row, and no mycolors at all
    env.s.defaultFolder = sys.path();
    rt::createSystemTable(sys.path(), "formposn");
    // Size 11 and not bold differ from the 14 and bold of SetUp, so override values left behind in
    // the variables would be noticed.
    overrideRow(7, "HM990S09", "Noto Mono", 11, false);
    try {
        K6COMMON::rescale(env.s, form.get());
        FAIL() << "a missing mycolors is an error";
    } catch (const xb::Error& e) {
        EXPECT_EQ(e.number(), xb::err::FileNotFound);
    }
    expectVarsUnchanged();
    // The error must not leave a table alias behind in the data session either.
    EXPECT_TRUE(env.s.data.aliases().empty());
}

TEST(ControlKinds, DesignerLayoutCarriersAreTransparent) {
    // This test has no Env fixture, so it sets up the application itself before building a widget.
    app();
    QDialog d;
    d.setObjectName("HM990S10");
    auto* carrier = new QWidget(&d);
    carrier->setObjectName("layoutWidget");
    auto* inner = new QLabel("x", carrier);
    inner->setObjectName("lblInner");
    auto* internal = new QLabel("y", &d);
    internal->setObjectName("qt_internal");
    auto controls = ui::controlsOn(&d);
    // Of the three widgets below the dialog only lblInner may come back: the carrier is passed
    // over but searched, and qt_internal is left out. ASSERT stops the test before controls[0] is
    // read from an empty list.
    ASSERT_EQ(controls.size(), 1u);
    EXPECT_EQ(controls[0], inner);
}

}  // namespace
