/*
 * Shows a picture in a label, stretched or fitted, reports clicks on it, and draws two images in
 * code: a window shade and a diamond icon. ImageBox falls back to plain QLabel painting while it
 * has no picture.
 */
#include "ui/picture.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ui {

ImageBox::ImageBox(QWidget* parent) : QLabel(parent) {}

void ImageBox::setPicture(const QPixmap& pm, Fit fit) {
    picture_ = pm;
    fit_ = fit;
    update();
}

void ImageBox::paintEvent(QPaintEvent* e) {
    if (picture_.isNull()) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (fit_ == Fit::Stretch) {
        p.drawPixmap(rect(), picture_);
        return;
    }
    // Fitted and centred: a 400 x 200 picture in a 100 x 100 box becomes 100 x 50, drawn at (0,
    // 25).
    QSize s = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    QRect r(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s);
    p.drawPixmap(r, picture_);
}

void ImageBox::mousePressEvent(QMouseEvent* e) {
    pressed_ = e->button() == Qt::LeftButton;
    QLabel::mousePressEvent(e);
}

void ImageBox::mouseReleaseEvent(QMouseEvent* e) {
    // A click needs a left press and a left release inside the box, so dragging off it cancels.
    bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    QLabel::mouseReleaseEvent(e);
    // Emitted last, once the press is cleared and QLabel has handled the release.
    if (click) emit clicked();
}

QPixmap drawWindowShade(QSize size) {
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The blind's cloth: a grey pane, darker towards the bottom.
    QLinearGradient cloth(0, 0, 0, size.height());
    cloth.setColorAt(0, QColor(200, 200, 196, 235));
    cloth.setColorAt(1, QColor(150, 150, 146, 235));
    p.fillRect(pm.rect(), cloth);
    // Its slats: thin light and dark lines every sixteenth of the height.
    const int slats = 16;
    for (int i = 1; i < slats; ++i) {
        // Multiplying before dividing keeps rounding errors from adding up: at height 100 the last
        // line is at 93, where steps of 6 would end at 90. Starting at 1 leaves the top edge free.
        int y = size.height() * i / slats;
        p.setPen(QPen(QColor(255, 255, 255, 120), 1));
        p.drawLine(0, y, size.width(), y);
        p.setPen(QPen(QColor(90, 90, 90, 120), 1));
        p.drawLine(0, y + 1, size.width(), y + 1);
    }
    // The pull cord in the middle of the bottom edge.
    int cx = size.width() / 2;
    p.setPen(QPen(QColor(80, 70, 60), 2));
    // At height 120 the cord runs from 90 to 110, and the knob is centred on its lower end.
    p.drawLine(cx, size.height() * 3 / 4, cx, size.height() - size.height() / 12);
    p.setBrush(QColor(120, 100, 80));
    p.drawEllipse(QPointF(cx, size.height() - size.height() / 12.0), size.width() / 40.0 + 2,
                  size.width() / 40.0 + 2);
    return pm;
}

QIcon drawTutorialDiamond(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 1.5 leaves room for the outline: at size 32 the centre is 16, r is 14.5 and the
    // tip lies at 1.5.
    const double m = size / 2.0, r = size / 2.0 - 1.5;
    QPainterPath diamond;
    diamond.moveTo(m, m - r);
    diamond.lineTo(m + r, m);
    diamond.lineTo(m, m + r);
    diamond.lineTo(m - r, m);
    diamond.closeSubpath();
    QLinearGradient fill(0, 0, size, size);
    fill.setColorAt(0, QColor(255, 230, 110));
    fill.setColorAt(1, QColor(220, 140, 20));
    p.setBrush(fill);
    p.setPen(QPen(QColor(120, 70, 0), 1.2));
    p.drawPath(diamond);
    // A highlight facet towards the top left.
    QPainterPath facet;
    facet.moveTo(m, m - r + 3);
    facet.lineTo(m - r + 3, m);
    facet.lineTo(m, m);
    facet.closeSubpath();
    // Without this the facet would be outlined with the diamond's brown pen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawPath(facet);
    return QIcon(pm);
}

}  // namespace ui
