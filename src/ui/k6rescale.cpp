/*
 * Sorts the widgets of a Qt screen into kinds of control, then applies a user's font choice and an
 * optional colour scheme by kind and name. rescale drives it: it settles the choice in three
 * session variables, reads the scheme and hands the controls directly on the form to resizeme,
 * which goes one level into page frames and button groups through resizeme2. Both read the choice
 * back from the session, so the variables must hold their final values before the walk starts.
 * Each control gets its font first and its colours after.
 */
#include "ui/k6rescale.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include "common/tables.h"
#include "common/text.h"
#include "ui/picture.h"

namespace ui {

namespace {

bool isInternal(const QObject* o) {
    const QString n = o->objectName();
    return n.isEmpty() || n.startsWith(QLatin1String("qt_"));
}

// The class name is compared exactly, where qobject_cast would also accept QWidget's subclasses; a
// subclass named layoutWidget... therefore stays a control in its own right.
bool isLayoutCarrier(const QWidget* w) {
    return std::string(w->metaObject()->className()) == "QWidget" &&
           w->objectName().startsWith(QLatin1String("layoutWidget"));
}

// Goes one level deep and recurses through layout carriers alone, in place, so their controls land
// in the list at the carrier's position. The cast drops layouts and other children that are not
// widgets; isWindow drops child dialogs, which are windows of their own.
void collectControls(const QWidget* parent, std::vector<QWidget*>& out) {
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || isInternal(w)) continue;
        if (isLayoutCarrier(w)) {
            collectControls(w, out);
            continue;
        }
        out.push_back(w);
    }
}

// Judges by what sits directly on W: two radio buttons make an option group, two radio buttons and
// a label a container.
ControlKind groupKind(const QWidget* w) {
    auto kids = controlsOn(w);
    // Both flags below start true, so without this return a widget with no controls would pass as
    // an option group. kindOf turns this Line into Container for group boxes and plain widgets.
    if (kids.empty()) return ControlKind::Line;
    bool allRadio = true, allButtons = true;
    for (QWidget* k : kids) {
        if (!qobject_cast<QRadioButton*>(k)) allRadio = false;
        if (!(qobject_cast<QPushButton*>(k) || qobject_cast<QToolButton*>(k))) allButtons = false;
    }
    if (allRadio) return ControlKind::OptionGroup;
    if (allButtons) return ControlKind::CommandGroup;
    return ControlKind::Container;
}

}  // namespace

// The first match wins, so the order of the tests matters. QLabel, the text edits and the item
// views derive from QFrame, so the frame test has to come after them; QListView must precede
// QAbstractItemView, and the check box and radio button must precede QAbstractButton.
ControlKind kindOf(const QWidget* w) {
    const QVariant stated = w->property("controlKind");
    // A stated kind beats the class, in any letter case. A value outside these five falls through
    // to the class tests.
    if (stated.isValid()) {
        const QString k = stated.toString().toLower();
        if (k == "optiongroup") return ControlKind::OptionGroup;
        if (k == "commandgroup") return ControlKind::CommandGroup;
        if (k == "container") return ControlKind::Container;
        if (k == "image") return ControlKind::Image;
        if (k == "grid") return ControlKind::Grid;
    }
    if (qobject_cast<const ImageBox*>(w)) return ControlKind::Image;
    // The kind follows the label's present content: once it shows a pixmap it is an image and gets
    // neither the font nor the label colour.
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->pixmap().isNull() ? ControlKind::Label : ControlKind::Image;
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w))
        return ControlKind::TextBox;
    if (qobject_cast<const QComboBox*>(w)) return ControlKind::ComboBox;
    if (qobject_cast<const QListView*>(w)) return ControlKind::ListBox;
    if (qobject_cast<const QAbstractItemView*>(w)) return ControlKind::Grid;
    if (qobject_cast<const QGraphicsView*>(w)) return ControlKind::Image;
    if (qobject_cast<const QCheckBox*>(w)) return ControlKind::CheckBox;
    if (qobject_cast<const QRadioButton*>(w)) return ControlKind::OptionButton;
    if (qobject_cast<const QAbstractButton*>(w)) return ControlKind::CommandButton;
    if (qobject_cast<const QTabWidget*>(w)) return ControlKind::PageFrame;
    if (qobject_cast<const QGroupBox*>(w)) {
        ControlKind k = groupKind(w);
        return k == ControlKind::Line ? ControlKind::Container : k;
    }
    // The exact name limits this to plain QWidget objects; a custom subclass that matched nothing
    // above ends as Other, which hasOwnFont accepts.
    if (qobject_cast<const QFrame*>(w) || std::string(w->metaObject()->className()) == "QWidget") {
        ControlKind k = groupKind(w);
        if (k == ControlKind::Line && !qobject_cast<const QFrame*>(w)) return ControlKind::Container;
        return k;
    }
    return ControlKind::Other;
}

// The switch has no default, so a compiler that checks enum switches can point out a new kind
// without a name.
const char* kindName(ControlKind k) {
    switch (k) {
        case ControlKind::TextBox: return "text box";
        case ControlKind::Label: return "label";
        case ControlKind::ListBox: return "list box";
        case ControlKind::ComboBox: return "combo box";
        case ControlKind::CommandButton: return "command button";
        case ControlKind::CheckBox: return "check box";
        case ControlKind::OptionButton: return "option button";
        case ControlKind::PageFrame: return "page frame";
        case ControlKind::OptionGroup: return "option group";
        case ControlKind::CommandGroup: return "command group";
        case ControlKind::Container: return "container";
        case ControlKind::Grid: return "grid";
        case ControlKind::Image: return "image";
        case ControlKind::Line: return "line";
        case ControlKind::Other: return "other";
    }
    return "other";
}

std::vector<QWidget*> controlsOn(const QWidget* parent) {
    std::vector<QWidget*> out;
    if (parent) collectControls(parent, out);
    return out;
}

std::vector<QWidget*> pagesOf(const QTabWidget* frame) {
    std::vector<QWidget*> out;
    for (int i = 0; i < frame->count(); ++i) out.push_back(frame->widget(i));
    return out;
}

// QTabWidget keeps its pages in an inner QStackedWidget, so the frame is the page's grandparent.
// The indexOf test then confirms that W really is one of its pages.
QTabWidget* frameOfPage(const QWidget* w) {
    if (!w) return nullptr;
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    if (!stack) return nullptr;
    auto* frame = qobject_cast<QTabWidget*>(stack->parentWidget());
    return frame && frame->indexOf(const_cast<QWidget*>(w)) >= 0 ? frame : nullptr;
}

// Kinds not listed here count as having a font, so a new container-like kind must be added or its
// font will pass down to its children.
bool hasOwnFont(ControlKind k) {
    switch (k) {
        case ControlKind::PageFrame:
        case ControlKind::OptionGroup:
        case ControlKind::CommandGroup:
        case ControlKind::Container:
        case ControlKind::Image:
        case ControlKind::Line:
            return false;
        default:
            return true;
    }
}

// Reads fields r1, g1, b1 to r4, g4, b4 of the row whose schemeno is 1.
std::optional<ColourScheme> readScheme(rt::Session& s) {
    rt::UseTable t(s, "mycolors", "mycolors_k6");
    t->setOrder("schemeno");
    if (!t->seek(xb::Value::number(1))) return std::nullopt;
    auto colour = [&](int i) {
        auto c = [&](const char* f) {
            // QColor accepts components from 0 to 255 only: 300 becomes 255 and -5 becomes 0.
            return std::clamp(static_cast<int>(t->num(std::string(f) + std::to_string(i))), 0, 255);
        };
        return QColor(c("r"), c("g"), c("b"));
    };
    return ColourScheme{colour(1), colour(2), colour(3), colour(4)};
}

// Kinds and names without a rule are left alone, so this can be called for any control.
void paintControl(QWidget* w, const ColourScheme& scheme) {
    const std::string name = w->objectName().toStdString();
    switch (kindOf(w)) {
        case ControlKind::ListBox: {
            QPalette p = w->palette();
            p.setColor(QPalette::Base, scheme.c2);
            w->setPalette(p);
            break;
        }
        case ControlKind::TextBox:
            if (rt::beginsWithNoCase(name, "LBLCOLHEAD") || rt::beginsWithNoCase(name, "TB_")) {
                QPalette p = w->palette();
                // Only the Disabled group changes, so the box keeps its usual background while it
                // is enabled.
                p.setColor(QPalette::Disabled, QPalette::Base, scheme.c3);
                w->setPalette(p);
            }
            break;
        case ControlKind::Label:
            if (rt::beginsWithNoCase(name, "LB_")) {
                QPalette p = w->palette();
                p.setColor(QPalette::Window, scheme.c3);
                w->setPalette(p);
                // A label does not fill its background by default, so the Window colour would not
                // show without this.
                w->setAutoFillBackground(true);
            }
            break;
        default:
            break;
    }
}

}  // namespace ui

namespace K6COMMON {

namespace {

using ui::ControlKind;

// Size 0 means leave size and bold alone, and an empty family means leave the family alone. Bold
// therefore has no effect without a size.
struct FontChoice {
    int size = 0;
    std::string family;
    bool bold = false;
};

// Variables that are not there read as no choice. Trimming makes a blank-filled font name count as
// empty, and the cast drops fractions, so 10.5 becomes 10.
FontChoice currentChoice(rt::Session& s) {
    return {static_cast<int>(s.vars.numberOr("pufontsize", 0)), rt::trim(s.vars.textOr("puuserfont", "")),
            s.vars.logicalOr("pufontbold", false)};
}

// A font with every property stated, so that it no longer follows the parent's font.
QFont pinned(QFont f) {
    f.setResolveMask(QFont::AllPropertiesResolved);
    return f;
}

// The font a control shows: a page's is its frame's tab captions.
QFont fontOf(QWidget* w) {
    // All pages of one frame share this tab bar, so they read and write the same font.
    if (QTabWidget* frame = ui::frameOfPage(w)) return frame->tabBar()->font();
    return w->font();
}

void setFontOf(QWidget* w, const QFont& f) {
    if (QTabWidget* frame = ui::frameOfPage(w)) {
        frame->tabBar()->setFont(pinned(f));
        return;
    }
    if (auto* grid = qobject_cast<QTableView*>(w)) {
        // The columns' headings keep their designed fonts.
        grid->horizontalHeader()->setFont(pinned(grid->horizontalHeader()->font()));
        // Both headers are pinned before the view's own font is set below; otherwise they would
        // inherit the new font from the view.
        grid->verticalHeader()->setFont(pinned(grid->verticalHeader()->font()));
    } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        // Other item views, such as trees, have their headers as direct children; a list has none
        // and the loop does nothing.
        for (auto* h : view->findChildren<QHeaderView*>(QString(), Qt::FindDirectChildrenOnly))
            h->setFont(pinned(h->font()));
    }
    w->setFont(pinned(f));
}

bool isCourierNew(const QFont& f) { return f.family().startsWith(QLatin1String("Courier New")); }

void applySizeBold(QWidget* w, const FontChoice& c) {
    QFont f = fontOf(w);
    f.setPointSize(c.size);
    f.setBold(c.bold);
    setFontOf(w, f);
}

// Reads the font afresh, so a size and weight just set by applySizeBold survive. A Courier New
// control keeps its family but still takes the size and weight.
void applyFamily(QWidget* w, const FontChoice& c) {
    QFont f = fontOf(w);
    if (isCourierNew(f)) return;
    f.setFamily(QString::fromStdString(c.family));
    setFontOf(w, f);
}

// A page of a page frame gets the resizeme2 treatment of its tab caption.
void relayoutGroup(QWidget* group) {
    // Drops the layout's cached sizes, then widens the group by one pixel and narrows it again, so
    // that the layout is worked out anew with the buttons' new fonts. The second resize reads the
    // width the first one left.
    if (group->layout()) group->layout()->invalidate();
    group->resize(group->width() + 1, group->height());
    group->resize(group->width() - 1, group->height());
}

// Saves the three font variables on construction and puts them back on destruction, so early
// returns and exceptions restore them too.
class RestoreFontVars {
public:
    explicit RestoreFontVars(rt::Session& s) : s_(s) {
        for (const char* n : names_) saved_.push_back(s.vars.exists(n) ? std::optional(s.vars.get(n)) : std::nullopt);
    }
    ~RestoreFontVars() {
        for (size_t i = 0; i < 3; ++i) {
            // A variable that did not exist before is released again, not left behind with an
            // override's value.
            if (saved_[i])
                s_.vars.set(names_[i], *saved_[i]);
            else if (s_.vars.exists(names_[i]))
                s_.vars.release(names_[i]);
        }
    }

private:
    rt::Session& s_;
    const char* names_[3] = {"pufontsize", "puuserfont", "pufontbold"};
    std::vector<std::optional<xb::Value>> saved_;
};

}  // namespace

void resizeme2(rt::Session& s, QWidget* control) {
    // Pages are tested first because kindOf sees a page as an ordinary widget, often a container,
    // and the font test would turn it away.
    const bool isPage = ui::frameOfPage(control) != nullptr;
    if (!isPage && !ui::hasOwnFont(ui::kindOf(control))) return;
    const FontChoice c = currentChoice(s);
    const std::string name = control->objectName().toStdString();
    // Names beginning lb_ keep their size and weight but still take the family.
    if (c.size != 0 && !rt::beginsWith(name, "lb_")) applySizeBold(control, c);
    if (!c.family.empty()) applyFamily(control, c);
}

void resizeme(rt::Session& s, QWidget* control, const std::optional<ui::ColourScheme>& scheme) {
    const QString name = control->objectName();
    if (QStringLiteral("_CBOFONTNAME1 Fsizesx cmdFontBold").contains(name, Qt::CaseSensitive)) return;
    const ControlKind kind = ui::kindOf(control);
    const FontChoice c = currentChoice(s);
    if (ui::hasOwnFont(kind)) {
        const std::string n = name.toStdString();
        if (c.size != 0 && !rt::beginsWithNoCase(n, "LBLFORMHEAD") && !rt::beginsWith(n, "lb_"))
            applySizeBold(control, c);
        if (c.family.empty()) return;
        applyFamily(control, c);
        if (auto* combo = qobject_cast<QComboBox*>(control)) combo->update();
        return;
    }
    switch (kind) {
        case ControlKind::PageFrame:
            for (QWidget* page : ui::pagesOf(static_cast<QTabWidget*>(control))) {
                resizeme2(s, page);
                if (scheme) {
                    QPalette p = page->palette();
                    p.setColor(QPalette::Window, scheme->c4);
                    page->setPalette(p);
                    page->setAutoFillBackground(true);
                }
                // Goes no deeper than this: a group or container on a page is turned away by
                // resizeme2, so its contents keep their fonts.
                for (QWidget* w : ui::controlsOn(page)) {
                    resizeme2(s, w);
                    if (scheme) ui::paintControl(w, *scheme);
                }
            }
            break;
        case ControlKind::OptionGroup:
        case ControlKind::CommandGroup:
            // Fonts have to be set before relayoutGroup, which fits the group to them.
            for (QWidget* b : ui::controlsOn(control)) resizeme2(s, b);
            relayoutGroup(control);
            break;
        default:
            break;  // containers, images, lines: their controls keep their fonts
    }
}

void rescale(rt::Session& s, QWidget* form) {
    if (!s.vars.logicalOr("pucanusefiles", false)) return;
    // Has to come before the override below is written, so that it saves the user's general
    // choice.
    RestoreFontVars restore(s);
    {
        rt::UseTable fp(s, "formposn", "formposn_k6");
        fp->setOrder("UCDxFNM");
        // User number and screen name together form the key, so an override counts for one user on
        // one screen. The 10 and 8 must agree with the key layout of the UCDxFNM order.
        const std::string key =
            rt::strN(s.vars.numberOr("puusercd", 0), 10) + rt::padr(form->objectName().toStdString(), 8);
        if (fp->seek(xb::Value::str(key))) {
            const std::string font = rt::trim(fp->str("userfont"));
            // A row without a font name is ignored whole, its size and weight included. With a
            // name, the row replaces all three values.
            if (!font.empty()) {
                s.vars.setNumber("pufontsize", fp->num("userfontsz"));
                s.vars.setText("puuserfont", font);
                s.vars.setLogical("pufontbold", fp->logical("userfontbo"));
            }
        }
    }
    const FontChoice c = currentChoice(s);
    // Ends before the scheme is read, so without a font choice no colours are applied either, even
    // with pudocolors set.
    if (c.size == 0 && c.family.empty()) return;
    std::optional<ui::ColourScheme> scheme;
    if (s.vars.logicalOr("pudocolors", false)) scheme = ui::readScheme(s);
    // Controls directly on the form are painted here; those on pages were already painted inside
    // resizeme.
    for (QWidget* w : ui::controlsOn(form)) {
        resizeme(s, w, scheme);
        if (scheme) ui::paintControl(w, *scheme);
    }
}

}  // namespace K6COMMON
