#pragma once
// The About splash: a borderless credits picture on top of everything, not modal. While it is
// shown it watches every event of the program and hides on the next key or mouse-button press.

#include <QWidget>

#include "render/ColourTables.h"

namespace orvanel {

class PictureBox;

class AboutSplash : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClientWidth = 394;
  static constexpr int kClientHeight = 220;

  explicit AboutSplash(const ColourTables& tables, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;  // installs the watch on the whole program
  void hideEvent(QHideEvent* event) override;  // removes it
  // Hides the splash on a key press or release and on a press of the left, right or middle
  // button in a window of the program; the event always goes on to its own widget.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PictureBox* picture_;
  bool watching_ = false;
};

}  // namespace orvanel
