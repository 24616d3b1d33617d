/*
 * Turns the widget's raw input into signals and paints the stored image at the top-left corner.
 * ReportZoomAndPan turns on the wheel, left-drag and arrow-key signals, and the click focus that
 * the keys need. A press stores dragFrom_; each later move emits the step since the previous move
 * and moves dragFrom_ on; the left release ends the drag. The pointer position and whether it is
 * inside are kept on every move, whether or not zoom and pan are on.
 */
#include "app/PictureBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

namespace orvanel {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void PictureBox::ReportZoomAndPan(bool on) {
  zoomAndPan_ = on;
  // The widget gets arrow keys only while it has focus, so focus follows the switch; click focus
  // keeps Tab from stopping here.
  setFocusPolicy(on ? Qt::ClickFocus : Qt::NoFocus);
}

void PictureBox::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  // Flooring rather than truncating keeps a pointer just left of or above the control negative: x
  // = -0.5 floors to -1, where int() would give 0 and count as inside.
  lastPointer_ = QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
  pointerInside_ = rect().contains(lastPointer_);
  if (dragging_) {
    const QPointF delta = p - dragFrom_;
    dragFrom_ = p;
    // Each move reports only its step from the previous one, so a drag's steps add up to the whole
    // movement.
    if (!delta.isNull()) emit Dragged(delta.x(), delta.y());
  }
  emit MouseMoved(lastPointer_.x(), lastPointer_.y());
  event->accept();
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  if (zoomAndPan_ && event->button() == Qt::LeftButton) {
    dragging_ = true;
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
  }
  QWidget::mousePressEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  if (dragging_ && event->button() == Qt::LeftButton) {
    dragging_ = false;
    setCursor(Qt::CrossCursor);
  }
  QWidget::mouseReleaseEvent(event);
}

void PictureBox::wheelEvent(QWheelEvent* event) {
  if (!zoomAndPan_) {
    QWidget::wheelEvent(event);
    return;
  }
  const QPoint turned = event->angleDelta();
  // angleDelta counts eighths of a degree, 120 to a standard notch, so one notch gives 1.0 and a
  // finer touchpad step gives a fraction such as 0.5; turns with no vertical part emit nothing.
  if (turned.y() != 0) emit WheelTurned(turned.y() / 120.0, event->position());
  event->accept();
}

void PictureBox::keyPressEvent(QKeyEvent* event) {
  if (zoomAndPan_) {
    const bool large = event->modifiers().testFlag(Qt::ShiftModifier);
    switch (event->key()) {
      case Qt::Key_Left:
        emit ArrowPressed(-1, 0, large);
        return;
      case Qt::Key_Right:
        emit ArrowPressed(1, 0, large);
        return;
      case Qt::Key_Up:
        emit ArrowPressed(0, -1, large);
        return;
      case Qt::Key_Down:
        emit ArrowPressed(0, 1, large);
        return;
      default:
        break;
    }
  }
  QWidget::keyPressEvent(event);
}

void PictureBox::leaveEvent(QEvent* event) {
  pointerInside_ = false;
  emit PointerLeft();
  QWidget::leaveEvent(event);
}

void PictureBox::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit Resized();
}

}  // namespace orvanel
