#pragma once
// The window's texts in the user's language: written in English here, translated by the Qt
// translations of app/translations under the one context "Orvanel" (UiText::tr("Hologram")).

#include <QCoreApplication>

struct UiText {
  Q_DECLARE_TR_FUNCTIONS(Orvanel)
};
