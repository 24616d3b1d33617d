#include "app/PhaseSpinBox.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

PhaseSpinBox::PhaseSpinBox(int minimum, int maximum, std::function<int()> readValue,
                           QWidget* parent)
    : QAbstractSpinBox(parent),
      minimum_(minimum),
      maximum_(maximum),
      readValue_(std::move(readValue)) {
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
  const int value = std::clamp(readValue_() + steps, minimum_, maximum_);
  lineEdit()->setText(QString::number(value));
  selectAll();
}

QValidator::State PhaseSpinBox::validate(QString& input, int&) const {
  const bool allowed = std::all_of(input.cbegin(), input.cend(), [](QChar c) {
    return c.isDigit() || c == u'+' || c == u'-' || c == u'.';
  });
  return allowed ? QValidator::Acceptable : QValidator::Invalid;
}

void PhaseSpinBox::fixup(QString&) const {}

QAbstractSpinBox::StepEnabled PhaseSpinBox::stepEnabled() const {
  if (isReadOnly()) return StepNone;
  const int value = readValue_();
  StepEnabled enabled = StepNone;
  if (value < maximum_) enabled |= StepUpEnabled;
  if (value > minimum_) enabled |= StepDownEnabled;
  return enabled;
}

void PhaseSpinBox::keyPressEvent(QKeyEvent* event) {
  // Enter neither rewrites nor completes the text: the box keeps exactly what was typed.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->ignore();
    return;
  }
  QAbstractSpinBox::keyPressEvent(event);
}
