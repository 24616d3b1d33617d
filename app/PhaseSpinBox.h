#pragma once
// The spin box of the phase offset. Its text is what counts, not a bounded value: typing takes
// any digits, signs and decimal points, every change of the text is reported, and the program
// reads the value from the text (and may rewrite it). The arrows step from the value read.

#include <QAbstractSpinBox>
#include <functional>

class PhaseSpinBox : public QAbstractSpinBox {
  Q_OBJECT
 public:
  PhaseSpinBox(int minimum, int maximum, std::function<int()> readValue, QWidget* parent = nullptr);

  // Shows a text that the program set; it is not reported back as a change.
  void ShowText(const QString& text);

  void stepBy(int steps) override;

 signals:
  void TextChanged(const QString& text);  // typing, pasting, the arrows

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int minimum_;
  int maximum_;
  std::function<int()> readValue_;
  bool showing_ = false;
};
