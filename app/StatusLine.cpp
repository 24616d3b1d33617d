/*
 * Draws one line of text clipped to its margins, at a height set by the font. SetText repaints
 * only when the text differs, and a font change asks the layout for the new height.
 */
#include "app/StatusLine.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include "app/UiText.h"

namespace orvanel {

namespace {
constexpr int kMarginX = 8;
constexpr int kMarginY = 2;
}  // namespace

StatusLine::StatusLine(QWidget* parent) : QWidget(parent) {
  // The size policy is ignored horizontally, so a long text never widens the window, and fixed
  // vertically at LineHeight.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void StatusLine::SetText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  setToolTip(text_);
  update();
}

int StatusLine::LineHeight() const { return fontMetrics().height() + 2 * kMarginY; }

QSize StatusLine::sizeHint() const { return {0, LineHeight()}; }

QSize StatusLine::minimumSizeHint() const { return sizeHint(); }

void StatusLine::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

void StatusLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect room = rect().adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setClipRect(room);
  painter.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text_);
}

void StatusLine::contextMenuEvent(QContextMenuEvent* event) {
  if (text_.isEmpty()) return;
  QMenu menu(this);
  QAction* copy = menu.addAction(UiText::tr("Copy"));
  // Copy is the only item, and the menu opens only for a non-empty text.
  if (menu.exec(event->globalPos()) == copy) QApplication::clipboard()->setText(text_);
}

}  // namespace orvanel
