/*
 * Builds the About splash as a frameless black tool window that shows the splash picture and sits
 * centred on the primary screen. While the splash is shown it filters every event of the program
 * and hides on the first key or mouse press anywhere. showEvent installs the filter and hideEvent
 * removes it. watching_ keeps the two paired, so a second show does not install the filter twice
 * and a hide never removes one that was not installed.
 */
#include "app/AboutSplash.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>

#include "app/PictureBox.h"
#include "app/Pictures.h"

namespace orvanel {

namespace {

bool ClosesSplash(QObject* watched, QEvent* event) {
  // Every event passes the window system's window before the widget: judge it at the widget.
  if (!watched->isWidgetType()) return false;
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
      return true;
    case QEvent::MouseButtonPress: {
      // The menu bar and open menus stand for the frame of the window: presses there do not count.
      if (qobject_cast<QMenuBar*>(watched) || qobject_cast<QMenu*>(watched)) return false;
      const auto button = static_cast<QMouseEvent*>(event)->button();
      return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
    }
    default:
      return false;
  }
}

}  // namespace

AboutSplash::AboutSplash(const ColourTables& tables, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName("Splash");
  setWindowTitle("About");
  setFixedSize(kClientWidth, kClientHeight);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::black);
  setPalette(palette);
  setAutoFillBackground(true);

  picture_ = new PictureBox(this);
  picture_->setObjectName("splashPicture");
  picture_->setGeometry(0, 0, 441, 273);
  picture_->SetPicture(SplashPicture(tables.yuv, ORVANEL_VERSION));
  setAccessibleName(QString("Orvanel ") + ORVANEL_VERSION);

  // The move shifts the widget by the gap between the screen's free area's centre and its own
  // centre; with no primary screen it keeps its default place.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

void AboutSplash::showEvent(QShowEvent* event) {
  if (!watching_) {
    qApp->installEventFilter(this);
    watching_ = true;
  }
  QWidget::showEvent(event);
}

void AboutSplash::hideEvent(QHideEvent* event) {
  if (watching_) {
    qApp->removeEventFilter(this);
    watching_ = false;
  }
  QWidget::hideEvent(event);
}

bool AboutSplash::eventFilter(QObject* watched, QEvent* event) {
  // Returning false lets every event reach its own widget, so the key or click that hides the
  // splash also acts where it was aimed.
  if (watching_ && ClosesSplash(watched, event)) hide();
  return false;
}

}  // namespace orvanel
