/*
 * Builds the screens that the caption and flag tests drive. The list screen carries one control
 * for each kind of parent a caption can hang under: the screen itself, an option group, a tab
 * page, a command group and a container. Its Open button starts a chain of child screens, each
 * made by the one before it, and the list is filled again through the callback handed over with
 * the first child. The helpers give the controls the object names by which the tests find them.
 */
#include "hm990.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/program.h"
#include "ui/picture.h"

namespace hm990 {

const ui::Program& hm990Program() {
    static const ui::Program p{"HM990",
                               kVersion,
                               ui::ListMode::Modal,
                               {"items"},
                               [](rt::Session& s) {
                                   ui::declareProgramVariables(s, "HM990");
                                   s.vars.setText("hm990var", "made by the load step");
                               },
                               [](rt::Session& s) {
                                   s.vars.release("adding");
                                   s.vars.release("hm990var");
                               }};
    return p;
}

namespace {

// The parent must already have a layout, since it is used here without a test; add() below copes
// with a parent that has none.
QPushButton* button(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(name);
    // Inside a dialog Qt makes push buttons auto-default, so Enter could press one of them.
    b->setAutoDefault(false);
    parent->layout()->addWidget(b);
    return b;
}

template <class W>
W* add(QWidget* parent, const char* name, W* w) {
    w->setObjectName(name);
    if (parent->layout()) parent->layout()->addWidget(w);
    return w;
}

void standardControls(ui::Screen* s) {
    add(s, "TUT", new QPushButton("Tutorial", s));
    auto* flag = add(s, "FLAG", new ui::ImageBox(s));
    flag->setFixedSize(32, 20);
    new ui::ImageBox(s);
    // Children are listed in order of creation, so the last image box is the unnamed one made just
    // above, not FLAG.
    s->findChildren<ui::ImageBox*>().back()->setObjectName("lbImage");
}

}  // namespace

HM990S01::HM990S01(rt::Session& s) : ui::ListScreen(s, "HM990S01", hm990Program()) {
    options().gestures = ui::Gestures::CloseOnly;
}

void HM990S01::buildControls() {
    setWindowTitle("Test Items");
    auto* lay = new QVBoxLayout(this);
    (void)lay;
    add(this, "lblHead", new QLabel("Items of the test program", this));
    list = add(this, "BMindx", new QListWidget(this));
    auto* group = add(this, "optWhich", new QGroupBox(this));
    auto* gl = new QVBoxLayout(group);
    (void)gl;
    add(group, "optFirst", new QRadioButton("First", group));
    add(group, "optSecond", new QRadioButton("Second", group));
    auto* frame = add(this, "pgfMain", new QTabWidget(this));
    // Made without a parent because addTab hands the page to the tab widget. Its layout must exist
    // before add() puts the label on it.
    auto* page = new QWidget;
    page->setObjectName("pgDetails");
    new QVBoxLayout(page);
    frame->addTab(page, "Details");
    add(page, "lblOnPage", new QLabel("On the page", page));
    auto* commands = add(this, "cmgActions", new QGroupBox(this));
    new QVBoxLayout(commands);
    add(commands, "cmdOne", new QPushButton("One", commands));
    add(commands, "cmdTwo", new QPushButton("Two", commands));
    auto* box = add(this, "cntBox", new QGroupBox(this));
    new QVBoxLayout(box);
    add(box, "lblInBox", new QLabel("Inside a container", box));
    add(box, "txtInBox", new QLineEdit(box));
    add(this, "lblStatus", new QLabel("Status at design", this));
    auto* open = button(this, "cmdOpen", "Open");
    button(this, "cmdClose", "Close");
    standardControls(this);
    on(open, &QPushButton::clicked, "cmdOpen.Click", [this] {
        openChild(new ChainScreen(session(), "HM990S03", this), [this] { setup(); });
    });
}

// Runs again when the chain opened by cmdOpen reports back, so the list is cleared first and rows
// don't double.
void HM990S01::setup() {
    ++filled;
    list->clear();
    xb::WorkArea& items = session().data.area("items");
    items.scan([this](xb::WorkArea& wa) {
        // Character fields are padded with blanks to their width, here 20, hence the trim.
        list->addItem(QString::fromStdString(wa.str("name")).trimmed());
        return true;
    });
    if (list->count() > 0) list->setCurrentRow(0);
}

ChainScreen::ChainScreen(rt::Session& s, const QString& name, QWidget* parent) : ui::Screen(s, name, parent) {
    options().gestures = ui::Gestures::Carry;
    options().afterChild = name == "HM990S04" ? ui::AfterChild::AlwaysClose : ui::AfterChild::PassDown;
}

void ChainScreen::buildControls() {
    setWindowTitle(name());
    new QVBoxLayout(this);
    auto* open = button(this, "cmdOpen", "Open");
    button(this, "cmdClose", "Close");
    standardControls(this);
    on(open, &QPushButton::clicked, "cmdOpen.Click", [this] {
        // HM990S03 opens HM990S04, which opens HM990S05; HM990S05 would open another HM990S05.
        const QString next = name() == "HM990S03" ? "HM990S04" : "HM990S05";
        openChild(new ChainScreen(session(), next, this));
    });
}

}  // namespace hm990

PLANTSUITE_PROGRAM { return ui::runProgram<hm990::HM990S01>(s); }
