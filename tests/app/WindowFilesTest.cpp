// File, Open, a dropped map, File, Save and a refused map, with the dialogs answered by the test.

#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QRadioButton>
#include <QUrl>
#include <optional>

#include "WindowFixture.h"
#include "app/SavePictureDialog.h"

namespace orvanel::test {

namespace {

// Reads the whole file, or gives an empty array when it cannot be opened, so a missing file
// compares equal to an empty one; callers check for emptiness first where that matters.
QByteArray Contents(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST_F(WindowTest, OpenLoadsTheMapIntoTheCheckedView) {
  const std::string map = WriteFixtureMap();
  form.Start(std::nullopt);
  Click("hologramButton");
  // An empty optional is a cancelled dialog: no read may start and the title stays as it was
  // before any field.
  form.openFieldDialog = [] { return std::optional<std::string>(); };
  MenuItem("openAction")->trigger();
  EXPECT_FALSE(form.Loader()->Busy());
  EXPECT_EQ(form.windowTitle(), " Orvanel");

  form.openFieldDialog = [&map] { return std::optional<std::string>(map); };
  MenuItem("openAction")->trigger();
  ASSERT_TRUE(ReadsEnded(form));
  // The reference takes the same steps in the same order, the view checked before the field opens,
  // so the window must keep the checked view through a load.
  reference.CheckView(View::Hologram);
  reference.OpenField([&map] { return std::optional<std::string>(map); });
  EXPECT_EQ(form.windowTitle().toStdString(), "Orvanel " + map);
  EXPECT_TRUE(Control<QRadioButton>("hologramButton")->isChecked());
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));
  EXPECT_TRUE(Shows("legendPicture", reference.LegendPicture()));
}

TEST_F(WindowTest, ADroppedMapOpensAsFileOpenDoes) {
  const std::string map = WriteFixtureMap();
  form.Start(std::nullopt);
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(map))});
  // sendEvent delivers the drop whether or not the enter was taken, so the test checks the
  // acceptance itself.
  QDragEnterEvent enter({10, 10}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  ASSERT_TRUE(ReadsEnded(form));

  reference.OpenField([&map] { return std::optional<std::string>(map); });
  EXPECT_EQ(form.windowTitle().toStdString(), "Orvanel " + map);
  EXPECT_TRUE(Shows("fieldPicture", reference.FieldPicture()));

  // Other files are not taken.
  QMimeData text;
  text.setUrls({QUrl::fromLocalFile(dir.filePath("notes.txt"))});
  QDragEnterEvent refused({10, 10}, Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  // A new event starts out accepted, so it is reset here; afterwards isAccepted reflects only what
  // the window decided.
  refused.setAccepted(false);
  QApplication::sendEvent(&form, &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(WindowTest, SaveWritesTheShownViewUnderTheChosenName) {
  StartWith(WriteFixtureMap());
  for (const char* view : {"intensityButton", "uvPaletteButton"}) {
    SCOPED_TRACE(view);
    // The first pass uses the view the window starts in; the reference is switched only when the
    // window gets a click.
    if (std::string(view) != "intensityButton") {
      Click(view);
      reference.CheckView(View::UvPalette);
    }
    // The name has no extension, so the save adds the dialog's default one, as the lookup below
    // expects.
    const std::string chosen = dir.filePath(QString("window-") + view).toStdString();
    form.savePictureDialog = [&chosen] { return std::optional<std::string>(chosen); };
    MenuItem("saveAction")->trigger();
    const std::string expected = dir.filePath(QString("direct-") + view).toStdString();
    // The reference saves with the same handler, so byte equality shows the window wrote the shown
    // view and not some other picture.
    reference.SavePicture([&expected] { return std::optional<std::string>(expected); });
    // The dialog's default extension.
    const QByteArray written = Contents(chosen + ".bmp");
    EXPECT_FALSE(written.isEmpty());
    EXPECT_EQ(written, Contents(expected + ".bmp"));
  }
  EXPECT_TRUE(messages.empty());
}

// The save dialog asks before it replaces a file, and about the file it would replace: a name
// that is not a picture's gets the extension of the chosen type first.
TEST_F(WindowTest, TheSaveDialogNamesOnlyPicturesAndAsksBeforeReplacing) {
  test::WriteText(dir.filePath("victim.npy").toStdString(), "data");
  struct Choice {
    bool accepted;
    QString name;
    QString question;
  };
  // Runs a real dialog: accept() goes through its replace check, and the zero-delay timer fires
  // inside the modal box's own event loop, records the question and clicks the given answer; with
  // no box open it does nothing.
  const auto choose = [&](const char* typed, std::optional<QMessageBox::StandardButton> answer) {
    SavePictureDialog dialog(&form);
    dialog.selectNameFilter("PNG image (*.png)");
    dialog.selectFile(dir.filePath(typed));
    Choice choice{};
    if (answer) {
      QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        choice.question = box->text();
        box->button(*answer)->click();
      });
    }
    dialog.accept();
    choice.accepted = dialog.result() == QDialog::Accepted;
    choice.name = dialog.selectedFiles().value(0);
    return choice;
  };
  EXPECT_EQ(SavePictureDialog(&form).windowTitle(), "Save picture");

  // No picture of that name exists yet, so ".png" is added to the non-picture name without any
  // question.
  Choice c = choose("victim.npy", std::nullopt);
  EXPECT_TRUE(c.accepted);
  EXPECT_EQ(c.name, dir.filePath("victim.npy.png"));

  test::WriteText(dir.filePath("victim.npy.png").toStdString(), "picture");
  // Now the derived name exists, so the dialog asks; answering No leaves the dialog not accepted.
  c = choose("victim.npy", QMessageBox::No);
  EXPECT_FALSE(c.accepted);
  EXPECT_TRUE(c.question.contains("victim.npy.png")) << c.question.toStdString();
  c = choose("victim.npy", QMessageBox::Yes);
  EXPECT_TRUE(c.accepted);
  EXPECT_EQ(c.name, dir.filePath("victim.npy.png"));
  // Only the derived picture name is ever chosen; the original non-picture file keeps its bytes.
  EXPECT_EQ(Contents(dir.filePath("victim.npy").toStdString()), "data");
}

TEST_F(WindowTest, ARefusedMapIsReportedAndTheFieldStays) {
  StartWith(WriteFixtureMap());
  const FieldRaster before = viewer.FieldPicture();
  const QString title = form.windowTitle();
  // The header promises 30 x 30 samples; the file holds three.
  const std::string shortMap = WriteMap("short.apm", 3, 1, [](int, int) {
    return ApSample{200, 10};
  });
  // ReadWrite opens the file without truncating it, so the header is overwritten in place and the
  // three samples stay after it.
  QFile file(QString::fromStdString(shortMap));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  file.write(QByteArray("\x1e\x00\x1e\x00", 4));
  file.close();

  form.openFieldDialog = [&shortMap] { return std::optional<std::string>(shortMap); };
  MenuItem("openAction")->trigger();
  ASSERT_TRUE(ReadsEnded(form));
  // Exactly one error box, naming the file; the title and picture below must be the ones from
  // before the refused read.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].contains(QFileInfo(QString::fromStdString(shortMap)).fileName()))
      << messages[0].toStdString();
  EXPECT_EQ(form.windowTitle(), title);
  EXPECT_TRUE(Shows("fieldPicture", before));
}

TEST_F(WindowTest, ExitClosesTheWindow) {
  // A window never shown is already invisible, so it is shown first for the check after Quit to
  // mean anything.
  form.show();
  Click("dynamicButton");
  MenuItem("quitAction")->trigger();
  EXPECT_FALSE(form.isVisible());
}

}  // namespace orvanel::test
