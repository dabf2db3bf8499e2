// Help balloons (module K6COMMON, with the balloon widget of the toolkit layer): while the pointer
// rests on a control, a balloon beside it shows the control's help text from messages.
//
// The balloon is a small widget of our own, added to the screen under the name BGimg, with the
// members image1 (the drawn balloon, turned by a rotate-flip value numbered as the GDI+
// RotateFlipType: 0 as drawn, 2 turned by 180 degrees, 4 mirrored left to right, 6 mirrored top
// to bottom), shape1 (the pane behind the text) and balloontxt (the text). As drawn, its pointer
// is at the top left, so it sits below and to the right of the control it explains.
//
// Choices made here:
//  - showHelpballoon with show false removes a balloon that is shown (instead of forgetting it
//    while it stays on the screen);
//  - messages stays open when the caller had it open; the help text is not left in the public
//    variable mesage (which the shutdown screen shows);
//  - position codes are compared exactly ("br" and "BLLX" are not codes and take the default).
#pragma once
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <string>

#include "common/session.h"

class QFrame;

namespace ui {

class HelpBalloon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 100;
    explicit HelpBalloon(QWidget* parent);

    // The picture turned by VALUE (0, 2, 4, 6); the text and its pane moved up when the pointer
    // is at the bottom (2 and 6).
    void setRotateFlip(int value);
    int rotateFlip() const { return rotateFlip_; }
    void setText(const QString& text);
    QString text() const;
    QLabel* image1() const { return image_; }
    QFrame* shape1() const { return shape_; }
    QLabel* balloontxt() const { return text_; }

private:
    QLabel* image_;
    QFrame* shape_;
    QLabel* text_;
    int rotateFlip_ = 0;
};

// Where a balloon goes for a position code: the rotate-flip value and the balloon's top left, from
// the control's rectangle (in the screen's coordinates) and the balloon's size.
struct BalloonPlace {
    int rotateFlip = 0;
    QPoint topLeft;
    bool pointerBelow = false;  // the text and its pane sit higher (codes "BR", "BLL", "BL")
};
BalloonPlace placeBalloon(const std::string& code, const QRect& control, const QSize& balloon);

}  // namespace ui

namespace K6COMMON {

// Shows one balloon beside CONTROL with the help text of CALLCODE ("Help message not found"
// without a row; the other language's text while PA_altlang is true). At most one balloon per
// screen: while one is shown, another call leaves it as it is. SHOW false removes the balloon.
void showHelpballoon(rt::Session& s, QWidget* screen, QWidget* control, const std::string& callcode,
                     bool show, const std::string& position);
// Removes the screen's balloon (the screen property objBalloon names it).
void burstBalloon(QWidget* screen);
// Adds the properties showBalloons (false) and objBalloon (empty) to the screen and ticks its
// chkBalloons when balloons has a row for NAME with showthem true.
void getBalloonStatus(rt::Session& s, QWidget* screen, const std::string& name);
// The use a screen makes of them: the pointer entering CONTROL shows its balloon (when the
// screen's chkBalloons is ticked); leaving it, pressing a mouse button on it or clicking it
// removes the balloon.
void attachHelpBalloon(rt::Session& s, QWidget* screen, QWidget* control, const std::string& callcode,
                       const std::string& position);

}  // namespace K6COMMON
