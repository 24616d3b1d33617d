#pragma once
// The spin box of the phase offset. Its text is what counts, not a bounded value: typing takes a
// sign and digits, every change of the text is reported, and the program keeps the text as typed
// until the typing ends (Return, the focus leaves), when it wraps the number into one turn. The
// arrows are reported as steps, which the program takes from the wrapped value.

#include <QAbstractSpinBox>

namespace orvanel {

class PhaseSpinBox : public QAbstractSpinBox {
  Q_OBJECT
 public:
  explicit PhaseSpinBox(QWidget* parent = nullptr);

  // Shows a text that the program set; it is not reported back as a change.
  void ShowText(const QString& text);

  void stepBy(int steps) override;
  // In radians or degrees the box takes a decimal point as well.
  void SetTakesDecimals(bool on) { takesDecimals_ = on; }

 signals:
  void TextChanged(const QString& text);  // typing, pasting
  void TypingEnded();                     // Return, the focus leaves
  void Stepped(int steps);                // the arrows, the Up and Down keys, the wheel

 protected:
  QValidator::State validate(QString& input, int& pos) const override;
  void fixup(QString& input) const override;
  StepEnabled stepEnabled() const override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool showing_ = false;
  bool takesDecimals_ = false;
};

}  // namespace orvanel
