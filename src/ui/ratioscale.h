// Screen-ratio scaling and placement (module HM004P01: rescale, resizeme, resizeme2 and the four
// placement procedures): a screen and everything on it enlarged in proportion to the display
// (scrwidth, scrheight), its controls' fonts grown by addtofont (1 when not defined), grids' fonts
// by the width ratio. The ratios of the last scaling are left in widthratio and heightratio.
// These share their names with the font procedures of K6COMMON (k6rescale.h) and are separate.
//
// Kinds of control as k6rescale.h tells them. Where a control sits in a Qt layout, the layout
// places and sizes it as the form grows, so only controls placed by position are moved and sized
// here; fonts, grid rows and columns and list column widths are scaled either way. A list box or
// combo box keeps its column-width list in the dynamic property "columnWidths" (comma-separated)
// and its number of columns in "columnCount" (1 when not set).
//
// Choices made here:
//   - rescale fills the display less the window's frame (title bar and borders: measured on a
//     shown window of the suite, else the style's figures), so the whole window, frame and bottom
//     row included, lies on the display; the ratios are taken against that room, exactly (no
//     rounding drift), so a second call in a row finds a ratio of 1 and changes nothing;
//   - a screen filled so keeps that size and place on every opening: the template does not let a
//     saved layout shrink it to the host window (filledDisplay);
//   - a form's fonts grow once: a later scaling of the same form (after a saved, smaller layout
//     was restored over it) sizes it again but leaves its fonts as they are;
//   - a form of zero width or height is left alone (no ratio can be taken).
#pragma once
#include <QWidget>

#include "common/session.h"

namespace HM004P01 {

// The callers' guard: useResize, scrwidth and addtofont all exist and useResize is true.
bool ratioScalingWanted(const rt::Session& s);

void rescale(rt::Session& s, QWidget* form);
// Whether rescale made FORM fill the display.
bool filledDisplay(const QWidget* form);
void resizeme(rt::Session& s, QWidget* control);
void resizeme2(rt::Session& s, QWidget* control);

void setTOPandLEFT(rt::Session& s, QWidget* parent, QWidget* form);
void setCentreofParent(rt::Session& s, QWidget* parent, QWidget* form);
void setCentre(rt::Session& s, QWidget* form);
void setAbsTopandleft(rt::Session& s, QWidget* form);

}  // namespace HM004P01
