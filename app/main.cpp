// Orvanel: a viewer of two-dimensional complex optical fields. `orvanel --help` tells the options.

#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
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
#include "app/UiText.h"
#include "viewer/Batch.h"
#include "viewer/Viewer.h"

using orvanel::FirstPaintProbe;
using orvanel::MainWindow;
using orvanel::PictureBox;

namespace {

constexpr const char* kUsage =
    "usage: orvanel [--name NAME] [FIELD]\n"
    "\n"
    "The Orvanel window, a viewer of two-dimensional complex optical fields. FIELD is an\n"
    "amplitude-phase map (.apm), a NumPy array (.npy, .npz), a MATLAB file (.mat), an HDF5\n"
    "file (.h5, .hdf5, .nxs), a greyscale TIFF or PNG picture, or either table of a pair of\n"
    "Re, Im tables (.re, .im); it opens in the intensity view.\n"
    "\n"
    "  --name NAME        title the window with NAME instead of the path of FIELD\n"
    "  --grab PICTURE     write a picture of the window as PNG and end, without a display\n"
    "  --take             remove FIELD once read (how orvanel.show() hands an array over)\n"
    "  --report-fd FD     with --take: say on the descriptor FD whether FIELD was taken\n"
    "  --write-icon FILE  write the program's icon as PNG\n"
    "  --version          print the version and end\n"
    "  --help             print this and end\n";

struct Arguments {
  std::optional<QString> grab;  // the picture of --grab
  bool take = false;
  int reportFd = -1;
  std::string name;
  std::optional<std::string> file;
};

// The arguments that remain once the toolkit has taken its own. False with *error for a usage
// error: an unknown option, a missing value, more than one field.
bool ParseArguments(const QStringList& arguments, Arguments* out, std::string* error) {
  bool options = true;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    const auto value = [&]() -> std::optional<QString> {
      if (i + 1 < arguments.size()) return arguments[++i];
      *error = argument.toStdString() + " needs a value";
      return std::nullopt;
    };
    if (options && argument == "--") {
      options = false;
    } else if (options && argument == "--grab") {
      if (!(out->grab = value())) return false;
    } else if (options && argument == "--take") {
      out->take = true;
    } else if (options && argument == "--name") {
      const std::optional<QString> name = value();
      if (!name) return false;
      out->name = name->toStdString();
    } else if (options && argument == "--report-fd") {
      const std::optional<QString> fd = value();
      if (!fd) return false;
      bool number = false;
      out->reportFd = fd->toInt(&number);
      if (!number || out->reportFd <= 2) {
        *error = "--report-fd needs a descriptor number, not " + fd->toStdString();
        return false;
      }
    } else if (options && argument.startsWith('-') && argument != "-") {
      *error = "unknown option " + argument.toStdString();
      return false;
    } else if (out->file) {
      *error = "one field at a time: " + argument.toStdString();
      return false;
    } else {
      out->file = QFile::encodeName(argument).toStdString();
    }
  }
  if ((out->take || out->reportFd >= 0) && !out->file) {
    *error = "--take and --report-fd need the FIELD";
    return false;
  }
  return true;
}

int WriteIcon(const char* path) {
  const orvanel::Viewer viewer;
  const QImage icon = orvanel::LegendIcon(viewer.Store().legendMap, viewer.Tables().yuv);
  if (!icon.save(QString::fromLocal8Bit(path), "PNG")) {
    std::cerr << "orvanel: cannot write the icon to " << path << "\n";
    return 1;
  }
  return 0;
}

// The window as it looks with the pointer resting on the field picture.
int GrabWindow(MainWindow& form, const QString& path) {
  form.show();
  QApplication::processEvents();
  if (auto* image1 = form.centralWidget()->findChild<PictureBox*>("fieldPicture")) {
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

// The descriptor on which the module that handed a field over waits for word: -1 once told.
// A message handler of the toolkit is a plain function, so this lives here.
int handOverReport = -1;
std::string toolkitWords;  // what the toolkit said while the window started

void ReportHandOver(char outcome, const std::string& reason = {}) {
  if (handOverReport < 0) return;
  const std::string report = outcome + reason;
  for (std::size_t done = 0; done < report.size();) {
    const ssize_t n = ::write(handOverReport, report.data() + done, report.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += std::size_t(n);
  }
  ::close(handOverReport);
  handOverReport = -1;
}

// While a hand-over waits for word, the toolkit's words are kept: when it cannot start at all (no
// display), they say why, and the module is told so before the program ends.
QtMessageHandler toolkitHandler = nullptr;

void KeepToolkitWords(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (handOverReport >= 0) {
    if (!toolkitWords.empty()) toolkitWords += '\n';
    if (context.category && std::strcmp(context.category, "default") != 0)
      toolkitWords += std::string(context.category) + ": ";
    toolkitWords += message.trimmed().toStdString();
  }
  toolkitHandler(type, context, message);
  if (type == QtFatalMsg && handOverReport >= 0) {
    ReportHandOver(orvanel::kHandOverRefused, "the Orvanel window cannot start: " + toolkitWords);
    std::_Exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // What needs no window is done before the toolkit would look for a display.
  for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("orvanel %s\n", ORVANEL_VERSION);
      return 0;
    }
  }
  if (argc == 3 && std::strcmp(argv[1], "--write-icon") == 0) return WriteIcon(argv[2]);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--report-fd") == 0) {
      char* end = nullptr;
      const long fd = std::strtol(argv[i + 1], &end, 10);
      // Standard input, output and error are never the module's descriptor.
      if (*argv[i + 1] != '\0' && *end == '\0' && fd > 2 && fd < 65536) {
        handOverReport = int(fd);
        toolkitHandler = qInstallMessageHandler(KeepToolkitWords);
      }
    }
    if (std::strcmp(argv[i], "--grab") == 0 && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
  }

  QApplication app(argc, argv);
  Arguments arguments;
  std::string usageError;
  if (!ParseArguments(QApplication::arguments(), &arguments, &usageError)) {
    std::cerr << "orvanel: " << usageError << "\n" << kUsage;
    ReportHandOver(orvanel::kHandOverRefused, "orvanel: " + usageError);
    return 2;
  }
  orvanel::InstallTranslations(&app, QLocale::system());
  // Start-up: the colour tables and the legend first, then the main window. The About splash
  // and its picture are made when About is first chosen, after the window is on screen.
  // The viewer's megabyte lives in its own huge page rather than on the stack, where it would
  // be faulted in a page at a time.
  const auto viewer = std::make_unique<orvanel::Viewer>();
  app.setWindowIcon(
      QPixmap::fromImage(orvanel::LegendIcon(viewer->Store().legendMap, viewer->Tables().yuv)));
  MainWindow form(*viewer);

  // A file named on the command line is read beside the window, as File, Open reads; a picture
  // of the window and a handed-over file need the field at once.
  const bool loaded =
      form.Start(arguments.file, arguments.name, !arguments.grab && !arguments.take);
  if (arguments.take) {
    RemoveHandedOver(*arguments.file);
    // The file is gone: the field handed over (its shown samples alone) stays as it came.
    viewer->ForgetShownFile();
  }
  if (handOverReport >= 0) {
    if (!loaded) {
      ReportHandOver(orvanel::kHandOverRefused, viewer->LastError());
      return 1;
    }
    ReportHandOver(orvanel::kHandOverTaken);
  }

  if (arguments.grab) return GrabWindow(form, *arguments.grab);
  if (QWidget* image1 = form.centralWidget()->findChild<PictureBox*>("fieldPicture"))
    FirstPaintProbe::WatchIfAsked(image1);
  form.show();
  return app.exec();
}
