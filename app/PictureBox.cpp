#include "app/PictureBox.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace orvanel {

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {}

void PictureBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void PictureBox::paintEvent(QPaintEvent*) {
  if (picture_.isNull()) return;
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
  const QPointF p = event->position();
  emit MouseMoved(int(std::floor(p.x())), int(std::floor(p.y())));
  event->accept();
}

}  // namespace orvanel
