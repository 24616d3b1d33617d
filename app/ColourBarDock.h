#pragma once
// The colour bar beside the picture: a dock on the window's right holding the key of the
// checked view on the viewer's intensity scale (render/ColourBar.h), shown and hidden by
// Options, Colour bar. Reflect() follows the viewer.

#include <QDockWidget>
#include <QImage>
#include <QWidget>

#include "render/Scales.h"
#include "render/Views.h"

class QMainWindow;
class QMenu;

namespace orvanel {

class Viewer;

// The bar's picture, one pixel of it to one pixel of the screen.
class ColourBarWidget : public QWidget {
  Q_OBJECT
 public:
  explicit ColourBarWidget(QWidget* parent = nullptr);
  // Draws the key of the view on the scale, height pixels high (at least the height its labels
  // need), when any of them changed.
  void Show(View view, const IntensityScale& scale, int height);
  const QImage& Picture() const { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  View view_ = View::Intensity;
  IntensityScale scale_;
};

class ColourBarDock : public QDockWidget {
  Q_OBJECT
 public:
  // Docks itself on the window's right, hidden, and adds its item to the Options menu.
  ColourBarDock(QMainWindow* window, QMenu* optionsMenu, const Viewer& viewer);
  void Reflect();
  ColourBarWidget* Bar() const { return bar_; }

 private:
  const Viewer& viewer_;
  ColourBarWidget* bar_;
};

}  // namespace orvanel
