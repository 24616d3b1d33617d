/*
 * Loads the program's translations from its resources and the toolkit's from Qt's translation
 * folder, for one locale.
 */
#include "app/UiText.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orvanel {

std::vector<QTranslator*> InstallTranslations(QCoreApplication* app, const QLocale& locale) {
  std::vector<QTranslator*> installed;
  const auto install = [&](const QString& name, const QString& folder) {
    auto* translator = new QTranslator(app);
    // A translator that fails to load or to install is deleted at once, so only installed ones
    // stay with app and are returned.
    if (translator->load(locale, name, "_", folder) &&
        QCoreApplication::installTranslator(translator)) {
      installed.push_back(translator);
    } else {
      delete translator;
    }
  };
  install("orvanel", ":/i18n");
  install("qtbase", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  return installed;
}

}  // namespace orvanel
