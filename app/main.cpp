// Orvanel: a viewer of two-dimensional complex optical fields.
//
//   orvanel [MAP.apm]             the window, with the map loaded when one is named
//   orvanel --write-icon FILE     writes the program icon as PNG (used by the build)
//   orvanel --grab FILE [MAP]     writes a picture of the window as PNG, without a display
//   orvanel --take FILE           loads FILE, then removes it and its private folder (how the
//                                 Python module hands a field over; combines with --grab)

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPixmap>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/AboutSplash.h"
#include "app/FirstPaint.h"
#include "app/MainWindow.h"
#include "app/PictureBox.h"
#include "app/Pictures.h"
#include "viewer/Batch.h"
#include "viewer/Viewer.h"

namespace {

int WriteIcon(const char* path) {
  const orvanel::Viewer viewer;
  const QImage icon = orvanel::LegendIcon(viewer.Store.LegendMap, viewer.Tables().YuvTable);
  if (!icon.save(QString::fromLocal8Bit(path), "PNG")) {
    std::cerr << "orvanel: cannot write the icon to " << path << "\n";
    return 1;
  }
  return 0;
}

// The window as it looks with the pointer resting on the field picture.
int GrabWindow(TForm1& form, const QString& path) {
  form.show();
  QApplication::processEvents();
  if (auto* image1 = form.centralWidget()->findChild<PictureBox*>("Image1")) {
    const QPointF at(150, 92);
    QMouseEvent move(QEvent::MouseMove, at, image1->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(image1, &move);
  }
  QApplication::processEvents();
  if (!form.grab().save(path, "PNG")) {
    std::cerr << "orvanel: cannot write " << path.toStdString() << "\n";
    return 1;
  }
  return 0;
}

// A handed-over field is read once and leaves nothing behind, whether or not it loaded. Only a
// private folder of the Python module's kind goes with it, and only when nothing else is in it.
void RemoveHandedOver(const std::string& path) {
  ::unlink(path.c_str());
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return;
  const std::string folder = path.substr(0, slash);
  const std::string name = folder.substr(folder.find_last_of('/') + 1);
  if (name.rfind(orvanel::kHandOverFolderPrefix, 0) == 0) ::rmdir(folder.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-icon") == 0) return WriteIcon(argv[2]);
  const bool grab = argc >= 3 && std::strcmp(argv[1], "--grab") == 0;
  if (grab && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  QApplication app(argc, argv);
  // Start-up: the colour tables and the legend first, then the main window. The About splash
  // and its picture are made when About is first chosen, after the window is on screen.
  // The viewer's megabyte lives in its own huge page rather than on the stack, where it would
  // be faulted in a page at a time.
  const auto viewer = std::make_unique<orvanel::Viewer>();
  app.setWindowIcon(
      QPixmap::fromImage(orvanel::LegendIcon(viewer->Store.LegendMap, viewer->Tables().YuvTable)));
  TForm1 form(*viewer);

  const QStringList arguments = QApplication::arguments();
  int fileArgument = grab ? 3 : 1;
  const bool take = arguments.size() > fileArgument + 1 && arguments[fileArgument] == "--take";
  if (take) ++fileArgument;
  std::optional<std::string> file;
  if (arguments.size() > fileArgument) {
    file = QFile::encodeName(arguments[fileArgument]).toStdString();
  }
  // A file named on the command line is read beside the window, as File, Open reads; a picture
  // of the window and a handed-over file need the field at once.
  form.FormCreate(file, !grab && !take);
  if (take) RemoveHandedOver(*file);

  if (grab) return GrabWindow(form, arguments[2]);
  if (QWidget* image1 = form.centralWidget()->findChild<PictureBox*>("Image1"))
    FirstPaintProbe::WatchIfAsked(image1);
  form.show();
  return app.exec();
}
