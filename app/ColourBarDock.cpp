/*
 * Draws the colour key of a view into an image with DrawColourBar and shows that image pixel for
 * pixel in ColourBarWidget. The widget sits in a dock that is added to the window's right, hidden,
 * and its toggle goes in the Options menu. Reflect reads the viewer's checked view, scale and
 * field picture height and hands them to Show. Show redraws only when one of these changed, so
 * Reflect can be called on every change of the viewer.
 */
#include "app/ColourBarDock.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "app/Pictures.h"
#include "app/UiText.h"
#include "render/ColourBar.h"
#include "viewer/Viewer.h"

namespace orvanel {

namespace {

// Below this the labels have no room beside the ramp.
constexpr int kLeastHeight = 64;

}  // namespace

ColourBarWidget::ColourBarWidget(QWidget* parent) : QWidget(parent) {
  setObjectName("colourBar");
  // Drawn once at construction, so the widget has a size before the first Reflect.
  Show(View::Intensity, {}, kFieldSize);
}

void ColourBarWidget::Show(View view, const IntensityScale& scale, int height) {
  // The raised height is also the one compared below: asking for 20 compares as 64, so repeated
  // small heights do not redraw.
  height = std::max(height, kLeastHeight);
  if (!picture_.isNull() && view == view_ && scale == scale_ && height == picture_.height()) return;
  view_ = view;
  scale_ = scale;
  FieldRaster raster(kColourBarWidth, height);
  DrawColourBar(raster, 0, kColourBarWidth, view, scale);
  picture_ = ToQImage(raster);
  // The widget's size is fixed to the picture's, so the layout gives it exactly one screen pixel
  // per picture pixel.
  setFixedSize(picture_.size());
  update();
}

void ColourBarWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
}

ColourBarDock::ColourBarDock(QMainWindow* window, QMenu* optionsMenu, const Viewer& viewer)
    : QDockWidget(UiText::tr("Colour bar"), window), viewer_(viewer), bar_(new ColourBarWidget) {
  setObjectName("colourBarDock");
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
  // The bar is narrower than the dock's title with its float and close buttons: the dock is
  // made wide enough for the whole title, the bar at its top, centred.
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(bar_, 0, Qt::AlignHCenter | Qt::AlignTop);
  column->addStretch(1);
  // One title-bar button is a small icon plus its margin on each side. The holder's minimum width
  // adds two such buttons, three title margins and 8 pixels to the width of the title text.
  const int button =
      style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this) +
      2 * style()->pixelMetric(QStyle::PM_DockWidgetTitleBarButtonMargin, nullptr, this);
  holder->setMinimumWidth(
      fontMetrics().horizontalAdvance(windowTitle()) + 2 * button +
      3 * style()->pixelMetric(QStyle::PM_DockWidgetTitleMargin, nullptr, this) + 8);
  setWidget(holder);
  window->addDockWidget(Qt::RightDockWidgetArea, this);
  hide();
  QAction* toggle = toggleViewAction();
  toggle->setObjectName("colourBarAction");
  toggle->setText(UiText::tr("&Colour bar"));
  optionsMenu->addAction(toggle);
  Reflect();
}

void ColourBarDock::Reflect() {
  bar_->Show(viewer_.CheckedView(), viewer_.Scale(), viewer_.FieldPicture().Height());
}

}  // namespace orvanel
