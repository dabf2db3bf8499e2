// The picture control of the screens (FLAG, lbImage) and the pictures the template draws itself:
// the window shade and the diamond of the Tutorial button. Nothing is loaded from picture files.
#pragma once
#include <QIcon>
#include <QLabel>
#include <QPixmap>

namespace ui {

// A picture control. It shows its picture stretched over the whole control, or with the
// picture's proportions kept (centred), and reports a left click as clicked(). In Designer it is
// a promoted QLabel (header "ui/picture.h"); it counts as an image: no font, no caption.
class ImageBox : public QLabel {
    Q_OBJECT
public:
    enum class Fit { Stretch, KeepAspect };
    explicit ImageBox(QWidget* parent = nullptr);
    void setPicture(const QPixmap& pm, Fit fit);
    const QPixmap& picture() const { return picture_; }
    Fit fit() const { return fit_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPixmap picture_;
    Fit fit_ = Fit::Stretch;
    bool pressed_ = false;
};

// The window shade: a dimmed pane with the slats of a lowered blind, drawn at SIZE.
QPixmap drawWindowShade(QSize size = QSize(256, 256));
// The diamond picture of the Tutorial button.
QIcon drawTutorialDiamond(int size = 24);

}  // namespace ui
