#pragma once

#include <QString>
#include <QWidget>

namespace orvanel {

// The line under the controls that tells the sample under the pointer, the region and the zoom.
// Its text changes with every pointer move, so it draws the text itself on a line of fixed height:
// a new text repaints the line and nothing else (a label would lay the window out again). A text
// wider than the line is cut at its end; the whole text is its tool tip and its context menu
// copies it.
class StatusLine : public QWidget {
  Q_OBJECT
 public:
  explicit StatusLine(QWidget* parent = nullptr);
  void SetText(const QString& text);
  const QString& text() const { return text_; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int LineHeight() const;
  QString text_;
};

}  // namespace orvanel
