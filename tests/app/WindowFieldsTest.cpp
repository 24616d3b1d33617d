// The window with the fields researchers have: NumPy arrays and tables by Open, by a drop and on
// the command line, PNG saves, notes that do not block, File, Save only once there is a field,
// and the vortex marks of the Options menu.

#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QUrl>
#include <cmath>
#include <complex>
#include <cstring>

#include "WindowFixture.h"
#include "formats/numpy/NpyFile.h"
#include "formats/tables/ReImImport.h"
#include "render/VortexMarks.h"

namespace orvanel::test {

namespace {

// A complex64 array in C order: one vortex of charge +1 in a bright disc, centred in the field.
std::string WriteVortexNpy(const QTemporaryDir& dir, const QString& name, int rows, int cols) {
  std::vector<std::uint8_t> bytes = EncodeNpyHeader(rows, cols, "<c8", false);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      // Rows grow downwards and phase grows counter-clockwise on screen, as in the legend.
      const double x = c - (cols - 1) / 2.0, y = r - (rows - 1) / 2.0;
      const std::complex<float> z(static_cast<float>(y), static_cast<float>(x));
      const float parts[2] = {z.real(), z.imag()};
      const auto* p = reinterpret_cast<const std::uint8_t*>(parts);
      bytes.insert(bytes.end(), p, p + sizeof parts);
    }
  const std::string path = dir.filePath(name).toStdString();
  test::WriteFileBytes(path, bytes);
  return path;
}

void Drop(MainWindow& form, const std::string& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDragEnterEvent enter({10, 10}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  ASSERT_TRUE(enter.isAccepted()) << path;
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  ASSERT_TRUE(ReadsEnded(form));
}

}  // namespace

TEST_F(WindowTest, NumPyArraysAndTablesOpenByMenuDropAndCommandLine) {
  const std::string npy = WriteVortexNpy(dir, "v.npy", 40, 30);
  test::WriteText(dir.filePath("t.re").toStdString(), "1 0\n0 1\n");
  test::WriteText(dir.filePath("t.im").toStdString(), "0 1\n1 0\n");
  const std::string table = dir.filePath("t.im").toStdString();  // either name opens the pair
  for (const std::string& file : {npy, table}) {
    SCOPED_TRACE(file);
    Viewer want;
    ASSERT_TRUE(want.Start(file)) << want.LastError();

    Viewer byMenu;
    MainWindow menuForm(byMenu);
    menuForm.openFieldDialog = [&file] { return std::optional<std::string>(file); };
    menuForm.findChild<QAction*>("openAction")->trigger();
    ASSERT_TRUE(ReadsEnded(menuForm));
    EXPECT_EQ(menuForm.windowTitle().toStdString(), "Orvanel " + file);
    EXPECT_TRUE(byMenu.FieldPicture() == want.FieldPicture());

    Viewer byDrop;
    MainWindow dropForm(byDrop);
    Drop(dropForm, file);
    EXPECT_TRUE(byDrop.FieldPicture() == want.FieldPicture());
  }
  Viewer tables;
  ASSERT_TRUE(tables.Start(table));
  EXPECT_EQ(tables.Store().lastCol, 1);
  EXPECT_EQ(tables.Store().lastRow, 1);
  EXPECT_EQ(tables.Store().fieldMap[1][0], (ApSample{255, 60}));
}

TEST_F(WindowTest, SaveIsOffUntilAFieldIsLoadedAndSaysWhyItFails) {
  form.Start(std::nullopt);
  EXPECT_FALSE(MenuItem("saveAction")->isEnabled());
  StartWith(WriteFixtureMap());
  EXPECT_TRUE(MenuItem("saveAction")->isEnabled());
  const std::string nowhere = dir.filePath("no-such-folder/x.bmp").toStdString();
  form.savePictureDialog = [&nowhere] { return std::optional<std::string>(nowhere); };
  MenuItem("saveAction")->trigger();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].toStdString(),
            "Cannot create file " + nowhere + ": No such file or directory");
}

TEST_F(WindowTest, APngSaveHoldsTheSamePixelsAsTheBmp) {
  StartWith(WriteFixtureMap());
  for (const char* view : {"intensityButton", "yuvPaletteButton"}) {
    SCOPED_TRACE(view);
    if (std::string(view) != "intensityButton") Click(view);
    for (const char* ext : {".bmp", ".png"}) {
      const std::string name = dir.filePath(QString(view) + ext).toStdString();
      form.savePictureDialog = [&name] { return std::optional<std::string>(name); };
      MenuItem("saveAction")->trigger();
    }
    const QString base = dir.filePath(view);
    QImage bmp(base + ".bmp"), png(base + ".png");
    ASSERT_FALSE(png.isNull());
    QFile file(base + ".png");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(4) == QByteArray("\x89PNG", 4));  // PNG bytes under a .png name
    EXPECT_EQ(png.size(), bmp.size());
    EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) ==
                bmp.convertToFormat(QImage::Format_RGB32));
  }
  EXPECT_TRUE(messages.empty());
}

// A note about how tables were read goes into the line under the picture, where it stays until
// the next load; a table as NumPy writes it on Linux gets a quiet line without a warning sign.
TEST_F(WindowTest, NotesOnTablesStayInTheLineUnderThePictureUntilTheNextLoad) {
  form.Start(std::nullopt);
  auto* line = form.findChild<QLabel*>("noteLine");
  auto* sign = form.findChild<QLabel*>("noteIcon");
  ASSERT_TRUE(line && sign);
  const auto open = [&](const std::string& name, const char* re, const char* im) {
    const std::string path = dir.filePath(QString::fromStdString(name + ".re")).toStdString();
    test::WriteText(path, re);
    if (im) test::WriteText(dir.filePath(QString::fromStdString(name + ".im")).toStdString(), im);
    form.openTablesDialog = [path] { return std::optional<std::string>(path); };
    MenuItem("openTablesAction")->trigger();
    ASSERT_TRUE(ReadsEnded(form));
  };
  open("odd", "1 2 3\r\n", nullptr);  // no .im beside it
  ASSERT_FALSE(viewer.LastNote().empty());
  EXPECT_EQ(line->toolTip().toStdString(), viewer.LastNote());
  EXPECT_TRUE(line->text().startsWith("Missing or unreadable")) << line->text().toStdString();
  EXPECT_FALSE(sign->isHidden());
  Click("hologramButton");
  EXPECT_EQ(line->toolTip().toStdString(), viewer.LastNote());

  open("numpy", "1 2\n3 4\n", "0 0\n0 0\n");
  ASSERT_TRUE(IsRoutineNote(viewer.LastNote())) << viewer.LastNote();
  EXPECT_EQ(line->toolTip().toStdString(), viewer.LastNote());
  EXPECT_TRUE(sign->isHidden());
  EXPECT_NE(line->palette().color(QPalette::WindowText),
            form.statusBar()->palette().color(QPalette::WindowText));

  // A refused file is an error in a box; the note of the field shown stays.
  const std::string missing = dir.filePath("missing.apm").toStdString();
  form.openFieldDialog = [missing] { return std::optional<std::string>(missing); };
  MenuItem("openAction")->trigger();
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_FALSE(line->toolTip().isEmpty());
  StartWith(WriteFixtureMap());
  EXPECT_TRUE(line->text().isEmpty());
  EXPECT_TRUE(sign->isHidden());
}

TEST_F(WindowTest, MarkVorticesMarksTheShownPictureOnly) {
  const std::string npy = WriteVortexNpy(dir, "v.npy", 61, 61);
  StartWith(npy);
  const FieldRaster raster = viewer.Rasters().field;
  QAction* mark = MenuItem("markVorticesAction");
  ASSERT_TRUE(mark->isCheckable());
  mark->trigger();
  EXPECT_TRUE(viewer.MarkVortices());
  EXPECT_TRUE(viewer.Rasters().field == raster);
  ASSERT_EQ(viewer.MarkedVortices().size(), 1u);
  EXPECT_EQ(viewer.MarkedVortices()[0].charge, 1);
  EXPECT_NEAR(viewer.MarkedVortices()[0].x, 30, 1.0);
  EXPECT_NEAR(viewer.MarkedVortices()[0].y, 30, 1.0);
  EXPECT_TRUE(form.windowTitle().endsWith(QString::fromUtf8("\u2014 1 vortex, net +1")))
      << form.windowTitle().toStdString();
  // The ring is on screen, in the positive colour, and follows a change of view.
  const auto ringPixel = [&] {
    const QImage shown = Control("fieldPicture")->grab().toImage();
    const int r = kVortexRingRadius;
    return shown.pixel(int(std::lround(viewer.MarkedVortices()[0].x)) + r,
                       int(std::lround(viewer.MarkedVortices()[0].y)));
  };
  EXPECT_EQ(ringPixel(), qRgb(0, 255, 0));
  Click("rbPaletteButton");
  EXPECT_EQ(ringPixel(), qRgb(0, 255, 0));
  EXPECT_FALSE(Shows("fieldPicture", viewer.Rasters().field));

  mark->trigger();
  EXPECT_TRUE(Shows("fieldPicture", viewer.Rasters().field));
  EXPECT_EQ(form.windowTitle().toStdString(), "Orvanel " + npy);
}

// A MATLAB v7.3 file is read in a child process, forked from the window's reading thread: a good
// file shows as the batch renderer's viewer shows it, and one on which HDF5 reads outside its
// buffers is refused with a message while the field shown before stays. What HDF5 finds there
// depends on the memory around it: it crashes (in the child), or it gives garbage that the
// conversion refuses.
TEST_F(WindowTest, MatlabV73FilesAreReadBesideTheWindow) {
  const std::string corpus = std::string(ORVANEL_TEST_DATA_DIR) + "/../fuzz/corpus/mat/";
  const std::string good = corpus + "v73.mat";
  const std::string crashing = corpus + "v73-hdf5-crash.mat";
  Viewer want;
  ASSERT_TRUE(want.Start(good)) << want.LastError();
  form.Start(std::nullopt);
  Drop(form, good);
  ASSERT_TRUE(viewer.FieldPicture() == want.FieldPicture());
  ASSERT_TRUE(messages.empty());
  Drop(form, crashing);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].toStdString().rfind(crashing + ": ", 0), 0u) << messages[0].toStdString();
  EXPECT_TRUE(viewer.FieldPicture() == want.FieldPicture());
  EXPECT_EQ(form.windowTitle().toStdString(), "Orvanel " + good);
}

}  // namespace orvanel::test
