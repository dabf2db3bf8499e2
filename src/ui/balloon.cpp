/*
 * Draws the help balloon, works out where it goes beside a control, and shows or removes it as the
 * pointer comes and goes. attachHelpBalloon hangs an event filter on the control; on entry the
 * filter reads the screen's chkBalloons and calls showHelpballoon, which fetches the text, places
 * the widget and notes its name in the screen property objBalloon. burstBalloon finds the widget
 * through that property alone. getBalloonStatus therefore belongs before the first balloon, since
 * it empties the property.
 */
#include "ui/balloon.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include "common/guard.h"
#include "common/messages.h"
#include "common/storable.h"
#include "common/tables.h"
#include "common/text.h"
#include "xbase/workarea.h"

namespace ui {
namespace {

constexpr int kTail = 16;      // height of the pointer
constexpr int kPaneTop = 24;   // the pane and the text as drawn (pointer at the top)
constexpr int kTextTop = 34;

// The balloon as drawn: a rounded body below a pointer at the top left.
QImage drawBalloon() {
    QImage img(HelpBalloon::kWidth, HelpBalloon::kHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    // With the sizes in use the body covers y 16 to 99 of 100, one pixel in from the sides and the
    // bottom to leave room for the outline.
    body.addRoundedRect(QRectF(1, kTail, HelpBalloon::kWidth - 2, HelpBalloon::kHeight - kTail - 1), 12, 12);
    QPainterPath tail;
    // The base of the pointer lies 2 pixels inside the body, so the two shapes overlap and
    // united() gives one outline with no line across the joint.
    tail.moveTo(14, kTail + 2);
    tail.lineTo(4, 1);
    tail.lineTo(38, kTail + 2);
    tail.closeSubpath();
    p.setPen(QPen(QColor(120, 110, 60), 1.2));
    p.setBrush(QColor(255, 250, 205));
    p.drawPath(body.united(tail));
    return img;
}

}  // namespace

HelpBalloon::HelpBalloon(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BGimg"));
    // Mouse events pass through to what lies under the balloon, so it does not block the controls
    // it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(kWidth, kHeight);
    image_ = new QLabel(this);
    image_->setObjectName(QStringLiteral("image1"));
    image_->setGeometry(0, 0, kWidth, kHeight);
    shape_ = new QFrame(this);
    shape_->setObjectName(QStringLiteral("shape1"));
    shape_->setFrameShape(QFrame::NoFrame);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("balloontxt"));
    text_->setWordWrap(true);
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Comes last because it sets the picture and the geometry of all three members made above.
    setRotateFlip(0);
}

// Starts from a fresh drawing each time, so turns do not add up: 2 given twice is still a half
// turn. A value other than 2, 4 or 6 shows the balloon as drawn.
void HelpBalloon::setRotateFlip(int value) {
    rotateFlip_ = value;
    QImage img = drawBalloon();
    switch (value) {
        case 2: img = img.mirrored(true, true); break;   // turned by 180 degrees
        case 4: img = img.mirrored(true, false); break;  // mirrored left to right
        case 6: img = img.mirrored(false, true); break;  // mirrored top to bottom
        default: break;
    }
    image_->setPixmap(QPixmap::fromImage(img));
    const bool below = value == 2 || value == 6;
    // With the pointer at the bottom the pane and the text sit 10 and 20 below the picture's top.
    const int pane = below ? 10 : kPaneTop;
    const int text = below ? 20 : kTextTop;
    // The pane is 68 high and the text 58, so both end on the same line: at 92 with the pointer on
    // top (24 + 68, 34 + 58), at 78 with it below (10 + 68, 20 + 58). Changing one offset means
    // changing its partner.
    shape_->setGeometry(8, pane, kWidth - 16, kHeight - kTail - 16);
    text_->setGeometry(14, text, kWidth - 28, kHeight - kTail - 26);
}

void HelpBalloon::setText(const QString& text) { text_->setText(text); }
QString HelpBalloon::text() const { return text_->text(); }

// Puts the balloon's pointer corner at a corner of the control. For a control at 300,200 of 80 by
// 20 and a balloon of 220 by 100, "BR" gives 80,100 (above and to the left) and the default gives
// 380,220. Uses left() + width() because QRect::right() is one pixel less.
BalloonPlace placeBalloon(const std::string& code, const QRect& c, const QSize& b) {
    BalloonPlace p;
    if (code == "BR") {
        p = {2, {c.left() - b.width(), c.top() - b.height()}, true};
    } else if (code == "BLL") {
        p = {6, {c.left(), c.top() - b.height()}, true};
    } else if (code == "BL") {
        p = {6, {c.left() + c.width(), c.top() - b.height()}, true};
    } else if (code == "TRT") {
        p = {4, {c.left() - b.width(), c.top()}, false};
    } else if (code == "TR") {
        p = {4, {c.left() - b.width(), c.top() + c.height()}, false};
    } else if (code == "TLL") {
        p = {0, {c.left(), c.top() + c.height()}, false};
    } else {
        p = {0, {c.left() + c.width(), c.top() + c.height()}, false};
    }
    return p;
}

}  // namespace ui

namespace K6COMMON {
namespace {

QWidget* balloonOf(QWidget* screen, const QString& name) {
    // An empty name has to stop here: findChild with a null name matches any child widget, and
    // burstBalloon would delete it.
    if (name.isEmpty()) return nullptr;
    return screen->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
}

// Shows and removes a control's balloon as the pointer comes and goes.
class BalloonHover : public QObject {
public:
    // The control is the filter's parent, so the filter goes when the control goes and the plain
    // control_ pointer stays valid for it.
    BalloonHover(rt::Session& s, QWidget* screen, QWidget* control, std::string code, std::string pos)
        : QObject(control), s_(s), screen_(screen), control_(control), code_(std::move(code)), pos_(std::move(pos)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != control_ || !screen_) return false;
        switch (e->type()) {
            case QEvent::Enter: {
                // Looked up at each entry, so ticking or clearing the box counts from the next
                // control on; a screen without the box shows no balloons.
                auto* box = screen_->findChild<QCheckBox*>(QStringLiteral("chkBalloons"));
                const bool show = box && box->isChecked();
                rt::guard(s_, "showHelpballoon",
                          [&] { showHelpballoon(s_, screen_, control_, code_, show, pos_); });
                break;
            }
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
                burstBalloon(screen_);
                break;
            default:
                break;
        }
        // False lets the control handle the event as usual.
        return false;
    }

private:
    rt::Session& s_;
    QPointer<QWidget> screen_;
    QWidget* control_;
    std::string code_, pos_;
};

}  // namespace

void showHelpballoon(rt::Session& s, QWidget* screen, QWidget* control, const std::string& callcode,
                     bool show, const std::string& position) {
    if (!show) {
        burstBalloon(screen);
        return;
    }
    HMPROCS::MessageRow row = HMPROCS::lookupMessage(s, callcode);
    std::string text = "Help message not found";
    if (row.found) text = s.vars.logicalOr("PA_altlang", false) ? row.omesage : row.mesage;

    if (screen->findChild<QWidget*>(QStringLiteral("BGimg"), Qt::FindDirectChildrenOnly)) return;
    // The balloon is a child of the screen, so the control's place is mapped to the screen's
    // coordinates even when it sits inside a nested container.
    const QRect where(control->mapTo(screen, QPoint(0, 0)), control->size());
    auto* balloon = new ui::HelpBalloon(screen);
    const ui::BalloonPlace place = ui::placeBalloon(position, where, balloon->size());
    balloon->setRotateFlip(place.rotateFlip);
    balloon->move(place.topLeft);
    balloon->setText(QString::fromStdString(rt::trim(text)));
    screen->setProperty("objBalloon", QStringLiteral("BGimg"));
    balloon->show();
    balloon->raise();
}

void burstBalloon(QWidget* screen) {
    // Deleted at once rather than later, so that the pointer moving straight to another control
    // does not find the old BGimg still there and get no balloon.
    if (QWidget* b = balloonOf(screen, screen->property("objBalloon").toString())) delete b;
    screen->setProperty("objBalloon", QString());
}

void getBalloonStatus(rt::Session& s, QWidget* screen, const std::string& name) {
    screen->setProperty("showBalloons", false);
    screen->setProperty("objBalloon", QString());
    auto* box = screen->findChild<QCheckBox*>(QStringLiteral("chkBalloons"));
    if (box) box->setChecked(false);
    rt::UseTable balloons(s, "balloons");
    balloons->setOrder("FORMNAME");
    int width = 0;
    for (const xb::FieldDef& f : balloons->table().fields())
        if (f.name == "FORMNAME") width = f.len;
    bool on = false;
    // FORMNAME is searched with the name padded to the field's width. With a width of 10, a name
    // of 8 characters gets two blanks, while one of 12 could not be stored whole and counts as off
    // without a search.
    if (rt::charCount(name) <= static_cast<size_t>(width))
        on = rt::seekText(*balloons, rt::padr(name, width)) &&
             xb::textEqualsWhole(balloons->str("FORMNAME"), name) && balloons->logical("SHOWTHEM");
    if (box) box->setChecked(on);
}

void attachHelpBalloon(rt::Session& s, QWidget* screen, QWidget* control, const std::string& callcode,
                       const std::string& position) {
    control->installEventFilter(new BalloonHover(s, screen, control, callcode, position));
}

}  // namespace K6COMMON
