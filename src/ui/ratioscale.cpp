/*
 * Scales a form and its controls by two ratios kept in the session variables, then places the
 * form. An entry procedure works out the ratios, stores them, resizes the form and walks its
 * controls; each control's step reads the ratios back from the session instead of taking them as
 * arguments. Scaling only enlarges: a width ratio of 1 or less leaves sizes and fonts alone,
 * though the ratios are still stored. Two dynamic properties on the form remember that its fonts
 * have grown and that it fills the display.
 */
#include "ui/ratioscale.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLayout>
#include <QStyle>
#include <QStringList>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <cmath>

#include "ui/k6rescale.h"

namespace HM004P01 {

namespace {

// The form area at which both ratios are 1: a display of 1530 by 968 gives 2 and 2.
constexpr double kDesignWidth = 765;
constexpr double kDesignHeight = 484;
constexpr const char* kFontsScaled = "ratioFontsScaled";
constexpr const char* kFilledDisplay = "ratioFilledDisplay";

double num(const rt::Session& s, const char* name, double fallback) { return s.vars.numberOr(name, fallback); }
double widthRatio(const rt::Session& s) { return num(s, "widthratio", 1); }
double heightRatio(const rt::Session& s) { return num(s, "heightratio", 1); }

// Must run before any control is scaled, since sizeAndFont and the column steps read these
// variables; when they are not set, a ratio counts as 1.
void setRatios(rt::Session& s, double w, double h) {
    s.vars.setNumber("widthratio", w);
    s.vars.setNumber("heightratio", h);
}

// Searches nested layouts too, because a control in a row inside a column belongs to the inner
// layout, not to the parent's top one. Spacers have no widget and never match.
bool inLayout(const QLayout* layout, const QWidget* w) {
    if (!layout) return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && inLayout(item->layout(), w)) return true;
    }
    return false;
}

bool placedByLayout(const QWidget* w) { return w->parentWidget() && inLayout(w->parentWidget()->layout(), w); }

// Steps 1 to 3 of resizeme: position and size, then the font.
void sizeAndFont(rt::Session& s, QWidget* c) {
    const double wr = widthRatio(s), hr = heightRatio(s);
    if (!placedByLayout(c)) {
        // Position and size are both multiplied, so gaps between controls grow in step: at a width
        // ratio of 1.5, x 10 and width 80 become 15 and 120.
        const QRect g = c->geometry();
        c->setGeometry(static_cast<int>(std::lround(g.x() * wr)), static_cast<int>(std::lround(g.y() * hr)),
                       static_cast<int>(std::lround(g.width() * wr)),
                       static_cast<int>(std::lround(g.height() * hr)));
    }
    QWidget* form = c->window();
    // Fonts grow by a step rather than to a target, so without this stop every further scaling of
    // the window would enlarge them again.
    if (form && form->property(kFontsScaled).toBool()) return;
    const ui::ControlKind kind = ui::kindOf(c);
    if (kind == ui::ControlKind::Grid) {
        QHeaderView* header = nullptr;
        if (auto* t = qobject_cast<QTableView*>(c)) header = t->horizontalHeader();
        if (auto* t = qobject_cast<QTreeView*>(c)) header = t->header();
        // Section sizes are noted before the font change and put back after it, so that
        // scaleGridRows multiplies the widths the grid had before, not ones the new font may have
        // altered.
        std::vector<int> widths;
        if (header)
            for (int i = 0; i < header->count(); ++i) widths.push_back(header->sectionSize(i));
        QFont f = c->font();
        // Cut to whole points, not rounded: 10 points at 1.25 give 12. A font set in pixels
        // reports a point size of -1 and is left as it is.
        if (f.pointSizeF() > 0) f.setPointSize(static_cast<int>(f.pointSizeF() * wr));
        c->setFont(f);
        if (header)
            for (int i = 0; i < static_cast<int>(widths.size()); ++i) header->resizeSection(i, widths[i]);
        return;
    }
    if (!ui::hasOwnFont(kind)) return;
    QFont f = c->font();
    const double add = num(s, "addtofont", 1);
    // Other controls grow by a fixed number of points whatever the ratio: 10 becomes 11 with the
    // default step.
    if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() + add);
    c->setFont(f);
}

void scaleColumnWidths(rt::Session& s, QWidget* c) {
    const int columns = c->property("columnCount").isValid() ? c->property("columnCount").toInt() : 1;
    // A single column takes the control's whole width, which sizeAndFont has already scaled, so
    // the ratio must not be applied a second time here.
    if (columns < 2) {
        c->setProperty("columnWidths", QString::number(c->width()));
    } else {
        // Each number is scaled by itself and a part that is not a number stays as written:
        // "60,40" at 1.5 becomes "90,60".
        QStringList parts = c->property("columnWidths").toString().split(u',');
        for (QString& p : parts) {
            bool ok = false;
            const double v = p.trimmed().toDouble(&ok);
            if (ok) p = QString::number(std::lround(v * widthRatio(s)));
        }
        c->setProperty("columnWidths", parts.join(u','));
    }
    c->update();
}

void scaleGridRows(rt::Session& s, QWidget* c) {
    const double wr = widthRatio(s), hr = heightRatio(s);
    if (auto* t = qobject_cast<QTableView*>(c)) {
        QHeaderView* rows = t->verticalHeader();
        // Changes the default row height, so a height of 20 at a height ratio of 1.5 becomes 30
        // without visiting the rows one by one.
        rows->setDefaultSectionSize(static_cast<int>(std::lround(rows->defaultSectionSize() * hr)));
        QHeaderView* cols = t->horizontalHeader();
        cols->setFixedHeight(static_cast<int>(std::lround(cols->height() * hr)));
        for (int i = 0; i < cols->count(); ++i)
            cols->resizeSection(i, static_cast<int>(std::lround(cols->sectionSize(i) * wr)));
    } else if (auto* t = qobject_cast<QTreeView*>(c)) {
        // A tree view has no vertical header to carry a row height, so only its header and columns
        // are scaled.
        QHeaderView* cols = t->header();
        cols->setFixedHeight(static_cast<int>(std::lround(cols->height() * hr)));
        for (int i = 0; i < cols->count(); ++i)
            cols->resizeSection(i, static_cast<int>(std::lround(cols->sectionSize(i) * wr)));
    }
}

void scaleControlsOf(rt::Session& s, QWidget* form) {
    for (QWidget* c : ui::controlsOn(form)) resizeme(s, c);
    // Set after the loop: sizeAndFont looks for this mark on the control's window, and setting it
    // first would keep the fonts of this very pass from growing.
    form->setProperty(kFontsScaled, true);
}

// The scaling of the placement procedures: by the display against the design area. Returns
// whether the form was scaled.
bool scaleToDesignArea(rt::Session& s, QWidget* form) {
    const double wr = num(s, "scrwidth", 0) / kDesignWidth, hr = num(s, "scrheight", 0) / kDesignHeight;
    setRatios(s, wr, hr);
    // The width alone decides whether to scale; the height ratio is then applied whatever it is. A
    // missing scrwidth gives a ratio of 0 and ends here too.
    if (!(wr > 1)) return false;
    form->resize(static_cast<int>(std::lround(form->width() * wr)), static_cast<int>(std::lround(form->height() * hr)));
    scaleControlsOf(s, form);
    return true;
}

// The frame of a shown top-level window (title bar and borders), as the window system drew it.
QMargins frameOfShown(const QWidget* w) {
    const QRect inner = w->geometry(), outer = w->frameGeometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                    outer.bottom() - inner.bottom());
}

// The room the window system's frame will take around FORM. A window not yet shown has no frame to
// measure, so that of a shown window of the suite stands in for it (its opener's, else the host's);
// with none shown, the style's title bar height and frame width. A form inside another has none.
QMargins frameRoom(const rt::Session& s, const QWidget* form) {
    if (!form->isWindow()) return {};
    if (form->isVisible()) return frameOfShown(form);
    const QWidget* opener = form->parentWidget() ? form->parentWidget()->window() : nullptr;
    for (const QWidget* w : {opener, static_cast<const QWidget*>(s.mainForm())}) {
        if (w && w != form && w->isVisible()) {
            const QMargins m = frameOfShown(w);
            // Margins of zero say nothing about the frame to expect, so the next candidate is
            // tried, and after it the style's figures.
            if (!m.isNull()) return m;
        }
    }
    const QStyle* style = QApplication::style();
    const int border = style ? style->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    const int title = style ? style->pixelMetric(QStyle::PM_TitleBarHeight) : 0;
    // The top margin holds title bar and border together: a title of 24 and a border of 1 give 25.
    return QMargins(border, title + border, border, border);
}

}  // namespace

bool filledDisplay(const QWidget* form) { return form && form->property(kFilledDisplay).toBool(); }

bool ratioScalingWanted(const rt::Session& s) {
    return s.vars.exists("useResize") && s.vars.exists("scrwidth") && s.vars.exists("addtofont") &&
           s.vars.logicalOr("useResize", false);
}

void rescale(rt::Session& s, QWidget* form) {
    if (!form || form->width() <= 0 || form->height() <= 0) return;
    // The display less the window's frame: the frame of a window as large as the display would
    // otherwise push its bottom row past the display's edge.
    const QMargins frame = frameRoom(s, form);
    // With scrwidth 1920 and borders of 2 on either side the room is 1916, so a form 958 wide gets
    // a ratio of 2.
    const double sw = std::lround(num(s, "scrwidth", 0)) - frame.left() - frame.right();
    const double sh = std::lround(num(s, "scrheight", 0)) - frame.top() - frame.bottom();
    const double wr = sw / form->width(), hr = sh / form->height();
    setRatios(s, wr, hr);
    if (!(wr > 1)) return;
    // For a window, move places the corner of the frame while resize sets the area inside it, so
    // frame and form together cover the display.
    form->move(0, 0);
    form->resize(static_cast<int>(sw), static_cast<int>(sh));
    form->setProperty(kFilledDisplay, true);
    scaleControlsOf(s, form);
}

void resizeme(rt::Session& s, QWidget* c) {
    sizeAndFont(s, c);
    switch (ui::kindOf(c)) {
        case ui::ControlKind::PageFrame:
            // Pages and the controls on them go through resizeme2, which sizes them and their
            // fonts but neither descends further nor scales grid rows or column-width lists.
            for (QWidget* page : ui::pagesOf(static_cast<QTabWidget*>(c))) {
                resizeme2(s, page);
                for (QWidget* inner : ui::controlsOn(page)) resizeme2(s, inner);
            }
            break;
        case ui::ControlKind::Container:
            for (QWidget* inner : ui::controlsOn(c)) resizeme2(s, inner);
            break;
        case ui::ControlKind::Grid:
            scaleGridRows(s, c);
            break;
        case ui::ControlKind::ListBox:
        case ui::ControlKind::ComboBox:
            scaleColumnWidths(s, c);
            break;
        case ui::ControlKind::CommandGroup:
        case ui::ControlKind::OptionGroup:
            for (QWidget* inner : ui::controlsOn(c)) resizeme2(s, inner);
            break;
        default:
            break;
    }
}

void resizeme2(rt::Session& s, QWidget* c) {
    sizeAndFont(s, c);
    const ui::ControlKind k = ui::kindOf(c);
    if (k == ui::ControlKind::ListBox || k == ui::ControlKind::ComboBox) c->update();
}

void setTOPandLEFT(rt::Session& s, QWidget* parent, QWidget* form) {
    if (!scaleToDesignArea(s, form)) return;
    // Places the form at the parent's lower right, 5 pixels in from both edges: parent x 100 and
    // width 1000 with a form 400 wide give x 695.
    form->move(parent->x() + (parent->width() - form->width()) - 5, parent->y() + (parent->height() - form->height()) - 5);
}

void setCentreofParent(rt::Session& s, QWidget* parent, QWidget* form) {
    // The size before scaling decides between centring by the parent and centring on the display,
    // so a form that outgrows its parent only through scaling is still centred by the parent.
    const QSize before = form->size();
    scaleToDesignArea(s, form);
    if (before.width() < parent->width() && before.height() < parent->height())
        form->move((parent->width() - form->width()) / 2, (parent->height() - form->height()) / 2);
    else
        form->move(static_cast<int>((num(s, "scrwidth", 0) - form->width()) / 2),
                   static_cast<int>((num(s, "scrheight", 0) - form->height()) / 2));
}

void setCentre(rt::Session& s, QWidget* form) {
    // The result is ignored on purpose of placement: the form is centred whether or not it was
    // enlarged. On a display 1920 wide, a form of 1000 goes to x 460.
    scaleToDesignArea(s, form);
    form->move(static_cast<int>((num(s, "scrwidth", 0) - form->width()) / 2),
               static_cast<int>((num(s, "scrheight", 0) - form->height()) / 2));
}

void setAbsTopandleft(rt::Session& s, QWidget* form) {
    if (!scaleToDesignArea(s, form)) return;
    const double left = num(s, "scrwidth", 0) - form->width() - 5;
    const double top = num(s, "scrheight", 0) - form->height() - 5;
    // Each axis is judged by itself: a form as wide as the display would get a left of -5, so it
    // keeps its x while its top may still move.
    form->move(left >= 0 ? static_cast<int>(left) : form->x(), top >= 0 ? static_cast<int>(top) : form->y());
}

}  // namespace HM004P01
