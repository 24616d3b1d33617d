#pragma once
// An image control: shows its own copy of a picture from its top-left corner, neither stretched
// nor centred, and reports pointer moves in picture pixels.

#include <QImage>
#include <QWidget>

namespace orvanel {

class PictureBox : public QWidget {
  Q_OBJECT
 public:
  explicit PictureBox(QWidget* parent = nullptr);

  void SetPicture(const QImage& picture);
  const QImage& Picture() const { return picture_; }

 signals:
  // While a button is held after a press on the control, moves keep coming from outside it,
  // with coordinates below zero or past the edge.
  void MouseMoved(int x, int y);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
};

}  // namespace orvanel
