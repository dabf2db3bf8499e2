// Fonts and colour scheme of a screen (module K6COMMON: rescale, resizeme, resizeme2), and the one
// place that says how the Qt widget tree maps onto the kinds of control the screens are built of.
//
// Kinds of control (kindOf):
//   text box       QLineEdit, any QAbstractSpinBox (spin, date and time boxes), QTextEdit and
//                  QPlainTextEdit (edit boxes)
//   label          QLabel showing text (a QLabel with a pixmap, or an ui::ImageBox, is an image)
//   list box       QListView and QListWidget
//   combo box      QComboBox
//   command button QPushButton, QToolButton (and any other plain QAbstractButton)
//   check box      QCheckBox          option button   QRadioButton
//   page frame     QTabWidget; its pages are the tab pages (QTabWidget::widget(i))
//   option group   a QGroupBox or QFrame whose child controls are all radio buttons
//   command group  a QGroupBox or QFrame whose child controls are all push or tool buttons
//   container      any other widget with child controls: QGroupBox, QFrame, QScrollArea, QWidget
//   grid           QTableView, QTableWidget, QTreeView and other item views that are not lists
//   image          ui::ImageBox, a QLabel showing a pixmap, a QGraphicsView
//   line / shape   a QFrame without child controls (HLine, VLine, Box ...)
// A widget may state its kind in the dynamic property "controlKind" (one of "optiongroup",
// "commandgroup", "container", "image", "grid") where its class and children do not tell.
//
// "The controls directly on a form / page / group" (controlsOn) are the child widgets in creation
// order (the order of the .ui file). Widgets without a name and Qt's internal widgets (names
// beginning "qt_") are not controls. A plain QWidget that Designer made only to carry a layout
// (named "layoutWidget...") is transparent: its controls count as sitting where it sits.
//
// Fonts: a control "has a font of its own" unless it is a page frame, an option or command group,
// a container, an image or a line. Setting a font never touches a container, a group or a page
// widget, so what sits inside a container keeps its designed font (Qt would otherwise pass the
// font down). The font of a page is the font of its frame's tab captions (one tab bar: the last
// page decides). A grid gets the user's font; its header sections (its columns' headings) keep
// their designed fonts.
//
// Colours (the painting rule): list box items: colour 2 (palette Base); text boxes named
// LBLCOLHEAD... or TB_... (any case): colour 3 as background when disabled (palette Base of the
// Disabled group); labels named LB_... (any case): colour 3 as background; pages: colour 4.
#pragma once
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "common/session.h"

class QTabWidget;

namespace ui {

enum class ControlKind {
    TextBox, Label, ListBox, ComboBox, CommandButton, CheckBox, OptionButton,
    PageFrame, OptionGroup, CommandGroup, Container, Grid, Image, Line, Other
};

ControlKind kindOf(const QWidget* w);
const char* kindName(ControlKind k);
// The controls directly on PARENT (a form, a page, a group or a container), in creation order.
std::vector<QWidget*> controlsOn(const QWidget* parent);
// The pages of a page frame, in tab order.
std::vector<QWidget*> pagesOf(const QTabWidget* frame);
// The page frame a page belongs to (null when W is not a page).
QTabWidget* frameOfPage(const QWidget* w);
bool hasOwnFont(ControlKind k);

// Colour scheme 1 of mycolors: colour 1 screen background (applied by resizform), 2 list box
// items, 3 column headings and LB_ labels, 4 pages.
struct ColourScheme {
    QColor c1, c2, c3, c4;
};
// Scheme 1, or nothing when mycolors has no such row (mycolors missing: an error).
std::optional<ColourScheme> readScheme(rt::Session& s);
// The painting rule for one control.
void paintControl(QWidget* w, const ColourScheme& scheme);

}  // namespace ui

namespace K6COMMON {

// Applies the user's font choice (pufontsize, puuserfont, pufontbold, or the override row of
// formposn for this user and screen) and the colour scheme (pudocolors) to FORM's controls.
// Does nothing when pucanusefiles is false, or when neither a size nor a font name is chosen.
// The three font variables hold their values of before the call on every way out.
void rescale(rt::Session& s, QWidget* form);
// The font choice for one control directly on a form; descends one level into page frames
// (pages and their controls, painted too when SCHEME is given) and command and option groups.
void resizeme(rt::Session& s, QWidget* control, const std::optional<ui::ColourScheme>& scheme);
// The font choice for one control, without descending.
void resizeme2(rt::Session& s, QWidget* control);

}  // namespace K6COMMON
