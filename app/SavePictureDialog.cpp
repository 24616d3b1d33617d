/*
 * A save dialog for pictures that offers BMP and PNG and keeps the default suffix in step with the
 * chosen filter. On accept, the typed name is turned into a proper picture file name for the
 * selected format, before the toolkit asks about replacing a file. Run shows the dialog modally
 * and asks again only when the final name still differs from the chosen one and already exists. It
 * returns the encoded path, or nothing.
 */
#include "app/SavePictureDialog.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>

#include "app/UiText.h"
#include "viewer/Viewer.h"

namespace orvanel {

namespace {

// These strings are only marked for translation here. They are translated through UiText::tr where
// used, and that same translated text is compared with the selected filter.
const char* const kBmpFilter = QT_TRANSLATE_NOOP("Orvanel", "BMP image (*.bmp)");
const char* const kPngFilter = QT_TRANSLATE_NOOP("Orvanel", "PNG image (*.png)");

}  // namespace

SavePictureDialog::SavePictureDialog(QWidget* parent)
    : QFileDialog(parent, UiText::tr("Save picture")) {
  setObjectName("savePictureDialog");
  setAcceptMode(QFileDialog::AcceptSave);
  setNameFilters({UiText::tr(kBmpFilter), UiText::tr(kPngFilter)});
  setDefaultSuffix("bmp");
  // A name typed without an extension gets the chosen filter's.
  connect(this, &QFileDialog::filterSelected, this, [this](const QString& filter) {
    setDefaultSuffix(filter == UiText::tr(kPngFilter) ? "png" : "bmp");
  });
}

// Any filter other than the PNG one counts as BMP. The name goes through the file encoding because
// PictureFileName works on byte strings.
QString SavePictureDialog::PictureName(const QString& chosen) const {
  const PictureFormat format =
      selectedNameFilter() == UiText::tr(kPngFilter) ? PictureFormat::kPng : PictureFormat::kBmp;
  return QFile::decodeName(
      PictureFileName(QFile::encodeName(chosen).toStdString(), format).c_str());
}

void SavePictureDialog::accept() {
  // The name is made a picture's before the toolkit asks about replacing it, so that the
  // question is about the file that would be replaced.
  const QStringList files = selectedFiles();
  if (!files.isEmpty()) {
    const QString named = PictureName(files.first());
    // Only the first selected name is replaced.
    if (named != files.first()) selectFile(named);
  }
  QFileDialog::accept();
}

std::optional<std::string> SavePictureDialog::Run() {
  if (exec() != QDialog::Accepted || selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = selectedFiles().first();
  const QString named = PictureName(chosen);
  // Replacing is refused unless the user answers Yes. No is the default button, and refusing
  // returns nothing.
  if (named != chosen && QFileInfo::exists(named) &&
      QMessageBox::warning(parentWidget(), windowTitle(),
                           UiText::tr("%1 already exists.\nDo you want to replace it?")
                               .arg(QFileInfo(named).fileName()),
                           QMessageBox::Yes | QMessageBox::No,
                           QMessageBox::No) != QMessageBox::Yes) {
    return std::nullopt;
  }
  return QFile::encodeName(named).toStdString();
}

}  // namespace orvanel
