#include "app/PhaseSpinBox.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace orvanel {

PhaseSpinBox::PhaseSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
  connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
    if (!showing_) emit TextChanged(text);
  });
}

void PhaseSpinBox::ShowText(const QString& text) {
  if (lineEdit()->text() == text) return;
  showing_ = true;
  lineEdit()->setText(text);
  showing_ = false;
}

void PhaseSpinBox::stepBy(int steps) {
  emit Stepped(steps);
  selectAll();
}

QValidator::State PhaseSpinBox::validate(QString& input, int&) const {
  // A whole number, negative too, and what leads to one while it is typed; in radians or
  // degrees one decimal point besides.
  bool point = false;
  for (qsizetype i = 0; i < input.size(); ++i) {
    const QChar c = input[i];
    if (takesDecimals_ && c == u'.' && !point) {
      point = true;
      continue;
    }
    if (!c.isDigit() && !(i == 0 && (c == u'+' || c == u'-'))) return QValidator::Invalid;
  }
  return QValidator::Acceptable;
}

void PhaseSpinBox::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled PhaseSpinBox::stepEnabled() const {
  // The value wraps around the turn, so there is always a next one.
  return isReadOnly() ? StepNone : (StepUpEnabled | StepDownEnabled);
}

void PhaseSpinBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit TypingEnded();
    selectAll();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}

void PhaseSpinBox::focusOutEvent(QFocusEvent* event) {
  emit TypingEnded();
  QAbstractSpinBox::focusOutEvent(event);
}

}  // namespace orvanel
