#pragma once
// A main window over its own viewer, and a second viewer driven directly by the handlers: the
// window must show what the reference shows after the same steps.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "app/FieldLoader.h"
#include "app/MainWindow.h"
#include "app/PictureBox.h"
#include "app/Pictures.h"
#include "support/Files.h"
#include "support/Maps.h"
#include "support/RasterCompare.h"
#include "viewer/Viewer.h"

namespace orvanel::test {

// Lets the reads of a window end: File, Open, a drop and Open Re, Im read beside the window, and
// the window's events run until the field (or the refusal) is in.
inline ::testing::AssertionResult ReadsEnded(MainWindow& form) {
  if (QTest::qWaitFor([&form] { return !form.Loader()->Busy(); }, 30000))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "a read still runs after 30 s";
}

class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    form.showErrorBox = [this](const QString& text) { messages.push_back(text); };
    form.CreateAboutSplash();
  }

  template <class T = QWidget>
  T* Control(const char* name) {
    T* control = form.centralWidget()->findChild<T*>(name);
    if (!control) ADD_FAILURE() << "no control " << name;
    return control;
  }
  QAction* MenuItem(const char* name) { return form.findChild<QAction*>(name); }
  QTimer* AnimationTimer() { return form.findChild<QTimer*>("animationTimer"); }

  std::string WriteMap(const QString& name, int width, int height, const test::SampleAt& sample) {
    const std::string path = dir.filePath(name).toStdString();
    test::WriteFileBytes(path, test::ApmBytes(width, height, sample));
    return path;
  }

  // 20 x 12 samples of varied amplitude and phase; (3, 2) is full amplitude at phase 239 and
  // (5, 1) has amplitude 2, below what the readout reports.
  std::string WriteFixtureMap(const QString& name = "field.apm") {
    return WriteMap(name, 20, 12, [](int x, int y) -> ApSample {
      if (x == 3 && y == 2) return {255, 239};
      if (x == 5 && y == 1) return {2, 100};
      return {std::uint8_t((x * 13 + y * 29) % 256), std::uint8_t((x * 11 + y * 17) % 240)};
    });
  }

  // Loads the map into the window (start-up load) and into the reference.
  void StartWith(const std::string& map) {
    form.Start(map);
    reference.Start(map);
  }

  // A click on the indicator of a radio button or check box, or the middle of a push button.
  void Click(const char* name) {
    auto* button = Control<QAbstractButton>(name);
    const bool checkable = button->isCheckable();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier,
                      checkable ? QPoint(7, button->height() / 2) : button->rect().center());
  }

  void Tick() {
    QTimer* timer = AnimationTimer();
    ASSERT_TRUE(timer->isActive());
    QTimerEvent tick(timer->timerId());
    QCoreApplication::sendEvent(timer, &tick);
  }

  static void MoveOver(QWidget* widget, QPoint at, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, buttons,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  }

  // The pixels the picture control puts on screen against a raster.
  template <int W, int H>
  ::testing::AssertionResult Shows(const char* name, const Raster<W, H>& raster) {
    const QImage shown = Control(name)->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int width = raster.Width();
    const int height = raster.Height();
    if (shown.width() < width || shown.height() < height) {
      return ::testing::AssertionFailure()
             << name << " is " << shown.width() << "x" << shown.height();
    }
    Raster<W, H> onScreen = raster;
    for (int x = 0; x < width; ++x)
      for (int y = 0; y < height; ++y) {
        const QRgb p = shown.pixel(x, y);
        onScreen.SetPixel(x, y,
                          MakeRgb(unsigned(qRed(p)), unsigned(qGreen(p)), unsigned(qBlue(p))));
      }
    return test::SameRaster(onScreen, raster) << " (" << name << ")";
  }

  QTemporaryDir dir;
  Viewer viewer;
  MainWindow form{viewer};
  Viewer reference;
  std::vector<QString> messages;
};

}  // namespace orvanel::test
