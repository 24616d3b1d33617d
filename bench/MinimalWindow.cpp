// The least a Qt Widgets program does to show a picture: one empty window. The window benchmark
// times its launch to the first paint against Orvanel's window, both with ORVANEL_FIRST_PAINT.

#include <QApplication>
#include <QWidget>

#include "app/FirstPaint.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(400, 300);
  orvanel::FirstPaintProbe::WatchIfAsked(&window);
  window.show();
  return app.exec();
}
