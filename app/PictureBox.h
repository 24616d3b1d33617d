#pragma once
// An image control: shows its own copy of a picture from its top-left corner, one picture pixel
// on one screen pixel, neither stretched nor centred (the rest of the control stays blank), and
// reports pointer moves in picture pixels. It may be larger than its picture: a picture area
// that grows with the window. The wheel, a drag with the left button and the arrow keys (with
// the focus on it) are reported for zoom and pan.

#include <QImage>
#include <QPoint>
#include <QWidget>

namespace orvanel {

class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }
  // Zoom and pan are reported only when asked for (the field's picture, not the legend's).
  void ReportZoomAndPan(bool on);
  // Where the pointer last was over the control, if it is over it now.
  bool PointerInside() const { return pointerInside_; }
  QPoint LastPointer() const { return lastPointer_; }

 signals:
  // While a button is held after a press on the control, moves keep coming from outside it,
  // with coordinates below zero or past the edge.
  void MouseMoved(int x, int y);
  void PointerLeft();
  // Notches of the wheel (positive away from the user) at a point of the control.
  void WheelTurned(double notches, QPointF at);
  // A drag with the left button moved the pointer by (dx, dy) screen pixels.
  void Dragged(double dx, double dy);
  // An arrow key: one step left (-1, 0), right, up (0, -1) or down; with Shift a larger step.
  void ArrowPressed(int dx, int dy, bool large);
  void Resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QImage picture_;
  bool zoomAndPan_ = false;
  bool dragging_ = false;
  QPointF dragFrom_;
  bool pointerInside_ = false;
  QPoint lastPointer_;
};

}  // namespace orvanel
