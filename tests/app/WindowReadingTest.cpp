// Files read beside the window: while a long read runs the window paints and answers, shows that
// it reads and offers Cancel, and its field changes only when a read completes; a file of several
// fields asks which one, once.

#include <QDialog>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <QUrl>
#include <filesystem>
#include <fstream>

#include "WindowFixture.h"
#include "formats/numpy/NpyFile.h"
#include "support/Archives.h"

namespace orvanel::test {

namespace {

// The processes this test program has started and not yet waited for.
std::vector<int> ChildProcesses() {
  std::vector<int> found;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    for (int pid; children >> pid;) found.push_back(pid);
  }
  return found;
}

// A rows x cols complex128 array whose sample (r, c) is (c + 1 + seed) + i r.
test::Bytes Npy(std::uint64_t rows, std::uint64_t cols, double seed) {
  test::Bytes bytes = EncodeNpyHeader(rows, cols, "<c16", false);
  for (std::uint64_t r = 0; r < rows; ++r)
    for (std::uint64_t c = 0; c < cols; ++c) {
      const double parts[2] = {double(c) + 1 + seed, double(r)};
      const auto* p = reinterpret_cast<const std::uint8_t*>(parts);
      bytes.insert(bytes.end(), p, p + sizeof parts);
    }
  return bytes;
}

}  // namespace

// The file holds a 16777216 x 1048576 variable in 1 x 1 chunks of which one is written: HDF5
// visits every chunk of each block read, and the read would end only at its time limit.
TEST_F(WindowTest, ALongReadLeavesTheWindowAnsweringAndCanBeCancelled) {
  StartWith(WriteFixtureMap());
  const QString title = form.windowTitle();
  const std::string endless = std::string(ORVANEL_TEST_DATA_DIR) + "/bad-input/v73-endless.mat";
  form.openFieldDialog = [&endless] { return std::optional<std::string>(endless); };
  MenuItem("openAction")->trigger();
  ASSERT_TRUE(form.Loader()->Busy());
  EXPECT_EQ(
      QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor,
      Qt::BusyCursor);

  // The window goes on: its events run, and a click redraws the field it shows.
  Click("rbPaletteButton");
  reference.CheckView(View::RbPalette);
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  QTest::qWait(FieldLoader::kProgressDelayMs + 200);
  auto* progress = form.findChild<QProgressDialog*>("readProgress");
  ASSERT_NE(progress, nullptr);
  EXPECT_TRUE(progress->isVisible());
  EXPECT_TRUE(progress->labelText().contains("v73-endless.mat"))
      << progress->labelText().toStdString();
  ASSERT_TRUE(form.Loader()->Busy());
  EXPECT_FALSE(ChildProcesses().empty()) << "the reading process";

  // Cancel: the read and its process end, and nothing else changes.
  auto* cancel = progress->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_TRUE(ChildProcesses().empty());
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(form.windowTitle(), title);
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A second file chosen while one is read replaces it: the first read ends unseen.
TEST_F(WindowTest, AnOpenDuringAReadReplacesIt) {
  form.Start(std::nullopt);
  const std::string endless = std::string(ORVANEL_TEST_DATA_DIR) + "/bad-input/v73-endless.mat";
  const std::string map = WriteFixtureMap();
  for (const std::string& file : {endless, map}) {
    form.openFieldDialog = [&file] { return std::optional<std::string>(file); };
    MenuItem("openAction")->trigger();
  }
  ASSERT_TRUE(ReadsEnded(form));
  reference.Start(map);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(form.windowTitle().toStdString(), "Orvanel " + map);
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  EXPECT_TRUE(ChildProcesses().empty());
}

// The list names each field with its size and type; the choice is shown, and a reload of the same
// file shows it again without asking.
TEST_F(WindowTest, AFileOfSeveralFieldsAsksWhichOnce) {
  const std::string path = dir.filePath("beams.npz").toStdString();
  test::WriteFileBytes(path, test::Zip({{"thin.npy", Npy(1, 9, 0), false},
                                        {"first.npy", Npy(3, 4, 1), true},
                                        {"second.npy", Npy(5, 2, 2), true}}));
  Viewer want;
  want.SetFieldVariable("second");
  ASSERT_TRUE(want.Start(path)) << want.LastError();

  form.Start(std::nullopt);
  int asked = 0;
  form.openFieldDialog = [&path] { return std::optional<std::string>(path); };
  for (int round = 0; round < 2; ++round) {
    // The dialog itself, answered once it is up.
    QTimer::singleShot(50, [&] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* chooser = qobject_cast<QDialog*>(top);
        if (!chooser || chooser->objectName() != "fieldChooser" || !chooser->isVisible()) continue;
        ++asked;
        auto* list = chooser->findChild<QTreeWidget*>("fieldList");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "first");
        EXPECT_EQ(list->topLevelItem(0)->text(1), "3 x 4");
        EXPECT_EQ(list->topLevelItem(0)->text(2), "complex128");
        EXPECT_EQ(list->topLevelItem(1)->text(0), "second");
        EXPECT_EQ(list->topLevelItem(1)->text(1), "5 x 2");
        list->setCurrentItem(list->topLevelItem(1));
        chooser->accept();
      }
    });
    MenuItem("openAction")->trigger();
    ASSERT_TRUE(ReadsEnded(form));
    EXPECT_EQ(asked, 1) << "round " << round;
    EXPECT_TRUE(viewer.FieldPicture() == want.FieldPicture()) << "round " << round;
    EXPECT_TRUE(messages.empty());
  }
}

// A dropped file is taken for what its first bytes say: an array under any name opens, and a
// picture is refused by name instead of being ignored.
TEST_F(WindowTest, ADroppedFileIsTakenForWhatItHolds) {
  const std::string beam = dir.filePath("beam.dat").toStdString();
  test::WriteFileBytes(beam, Npy(6, 5, 0));
  const std::string picture = dir.filePath("picture.png").toStdString();
  test::WriteFileBytes(
      picture, test::ReadFileBytes(std::string(ORVANEL_TEST_DATA_DIR) + "/bad-input/picture.png"));
  Viewer want;
  ASSERT_TRUE(want.Start(beam)) << want.LastError();
  form.Start(std::nullopt);
  for (const std::string& file : {beam, picture}) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    QDragEnterEvent enter({10, 10}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    ASSERT_TRUE(enter.isAccepted()) << file;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
    ASSERT_TRUE(ReadsEnded(form));
  }
  EXPECT_TRUE(viewer.FieldPicture() == want.FieldPicture());
  EXPECT_EQ(form.windowTitle().toStdString(), "Orvanel " + beam);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(
      messages[0].toStdString(),
      picture + " is a colour PNG picture (RGB), not a field; Orvanel reads greyscale pictures");
}

}  // namespace orvanel::test
