#pragma once
// The window's texts in the user's language: written in English here, translated by the Qt
// translations of app/translations under the one context "Orvanel" (UiText::tr("Hologram")).

#include <QCoreApplication>
#include <vector>

class QLocale;
class QTranslator;

namespace orvanel {

struct UiText {
  Q_DECLARE_TR_FUNCTIONS(Orvanel)
};

// Installs the translation of the window's texts into the language of locale, and that of the
// toolkit's own dialogs where the system has it (none for English, the texts' own language).
// They belong to app; returns what it installed.
std::vector<QTranslator*> InstallTranslations(QCoreApplication* app, const QLocale& locale);

}  // namespace orvanel
