#pragma once
// File, Save's dialog. It saves only pictures: a name that does not end in .bmp or .png gets the
// extension of the chosen type before the dialog asks whether to replace a file of that name.

#include <QFileDialog>
#include <optional>
#include <string>

namespace orvanel {

class SavePictureDialog : public QFileDialog {
  Q_OBJECT
 public:
  explicit SavePictureDialog(QWidget* parent = nullptr);

  // Runs the dialog: the full name of the picture to write, or nothing when the user cancels.
  // A platform's own dialog has asked about the name as typed; when the picture's name differs
  // and is taken, this asks about it too.
  std::optional<std::string> Run();

  void accept() override;

 private:
  QString PictureName(const QString& chosen) const;
};

}  // namespace orvanel
