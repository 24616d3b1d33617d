// The frame bar, File, Reload and Options, Follow file: stepping through a stack shows each
// frame as a viewer opening that frame shows it, and a reload or a follow takes the file's new
// content, keeping the view and the phase offset.

#include <QDockWidget>
#include <QProgressDialog>
#include <QSpinBox>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>

#include "WindowFixture.h"
#include "app/StackControls.h"
#include "formats/numpy/NpyFile.h"

namespace orvanel::test {
namespace {

// A C-order complex128 stack of frames x rows x cols whose frames differ everywhere, frame k
// multiplied by gains[k] where given.
Bytes StackNpy(int frames, int rows, int cols, const std::vector<double>& gains = {}) {
  const std::vector<std::uint8_t> header = EncodeNpyHeader(
      {std::uint64_t(frames), std::uint64_t(rows), std::uint64_t(cols)}, "<c16", false);
  const std::string head(header.begin(), header.end());
  std::vector<double> parts;
  for (int k = 0; k < frames; ++k)
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const std::complex<double> z =
            std::polar(1.0 + (c * 7 + r * 3 + k * 5) % 11, 0.37 * (c - r) + 1.1 * k) *
            (std::size_t(k) < gains.size() ? gains[std::size_t(k)] : 1.0);
        parts.push_back(z.real());
        parts.push_back(z.imag());
      }
  Bytes bytes(head.size() + parts.size() * sizeof(double));
  std::memcpy(bytes.data(), head.data(), head.size());
  std::memcpy(bytes.data() + head.size(), parts.data(), parts.size() * sizeof(double));
  return bytes;
}

class WindowStackTest : public WindowTest {
 protected:
  // The same steps on the reference: the view, then the phase offset.
  void Steps(Viewer& v, View view = View::RbPalette) {
    v.CheckView(view);
    v.SetPhaseBoxText("40");
    v.ApplyPhaseOffset();
  }
  StackControls& Stack() { return *form.Stack(); }
};

TEST_F(WindowStackTest, SteppingFramesShowsEachFrameKeepingViewAndOffset) {
  const std::string path = dir.filePath("stack.npy").toStdString();
  WriteFileBytes(path, StackNpy(4, 30, 40));
  form.show();
  QApplication::setActiveWindow(&form);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  ASSERT_TRUE(form.Start(path));
  Steps(viewer);
  EXPECT_TRUE(Stack().Dock()->isVisible());
  auto* box = Stack().Bar()->findChild<QSpinBox*>("frameBox");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->maximum(), 3);

  // Page Down twice, Page Up once, Page Down twice more (held keys gather into the last step),
  // and one past the end, which stays on the last frame.
  for (const auto key : {Qt::Key_PageDown, Qt::Key_PageDown}) QTest::keyClick(&form, key);
  ASSERT_TRUE(ReadsEnded(form));
  for (const auto key :
       {Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageDown})
    QTest::keyClick(&form, key);
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_EQ(viewer.FieldFrame(), 3u);
  EXPECT_EQ(box->value(), 3);
  for (const std::uint64_t frame : {3, 1}) {
    if (frame != viewer.FieldFrame()) {
      box->setValue(int(frame));
      ASSERT_TRUE(ReadsEnded(form));
    }
    Viewer one;
    one.SetFieldFrame(frame);
    ASSERT_TRUE(one.Start(path));
    Steps(one);
    EXPECT_TRUE(Shows("fieldPicture", one.FieldPicture())) << "frame " << frame;
    EXPECT_EQ(viewer.CheckedView(), View::RbPalette);
    EXPECT_EQ(viewer.Store().phaseOffset, one.Store().phaseOffset);
  }
  EXPECT_TRUE(messages.empty());

  // Another file of one field hides the bar and opens at its own first field.
  const std::string map = WriteFixtureMap();
  form.openFieldDialog = [&] { return std::optional<std::string>(map); };
  MenuItem("openAction")->trigger();
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_FALSE(Stack().Dock()->isVisible());
  EXPECT_EQ(viewer.FieldFrame(), 0u);
}

// Options, Scale over the whole stack: a dim frame as orvanel-render --stack-scale shows it,
// the stack's scale kept while stepping (no second pass), the frame's own again when it is off;
// a file of one field leaves the option disabled.
TEST_F(WindowStackTest, ScaleOverTheWholeStackShowsFramesOnTheStacksPeak) {
  const std::string path = dir.filePath("stack.npy").toStdString();
  WriteFileBytes(path, StackNpy(3, 30, 40, {1.0, 0.25, 0.5}));
  ASSERT_TRUE(form.Start(path));
  Steps(viewer, View::YuvPalette);
  QAction* whole = Stack().StackScaleAction();
  ASSERT_TRUE(whole->isEnabled());
  Stack().StepTo(1);
  ASSERT_TRUE(ReadsEnded(form));
  // The pictures as orvanel-render makes them: the frame alone, and on the stack's scale.
  const auto picture = [&](std::uint64_t frame, bool stackScale) {
    auto one = std::make_unique<Viewer>();
    one->SetFieldFrame(frame);
    if (stackScale) {
      one->SetStackScale(true);
      const Result<StackScale> measured = MeasureStackScale(one->RequestToOpen(path));
      EXPECT_TRUE(measured);
      if (measured) one->RememberStackScale(*measured);
    }
    EXPECT_TRUE(one->Start(path));
    Steps(*one, View::YuvPalette);
    return one;
  };
  const auto measured = [&] {
    return QTest::qWaitFor([&] { return !Stack().Measuring() && !form.Loader()->Busy(); }, 30000);
  };
  ASSERT_TRUE(Shows("fieldPicture", picture(1, false)->FieldPicture()));

  whole->setChecked(true);
  ASSERT_TRUE(measured());
  EXPECT_TRUE(Shows("fieldPicture", picture(1, true)->FieldPicture()));
  EXPECT_FALSE(Shows("fieldPicture", picture(1, false)->FieldPicture()));
  // A step reads its frame on the scale kept: no second pass.
  Stack().Step(1);
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_FALSE(Stack().Measuring());
  EXPECT_GT(viewer.LastOpen()->viewport.amplitudeScale, 0.0);
  EXPECT_TRUE(Shows("fieldPicture", picture(2, true)->FieldPicture()));
  EXPECT_EQ(viewer.CheckedView(), View::YuvPalette);

  whole->setChecked(false);
  ASSERT_TRUE(measured());
  EXPECT_TRUE(Shows("fieldPicture", picture(2, false)->FieldPicture()));
  EXPECT_TRUE(messages.empty());

  ASSERT_TRUE(form.Start(WriteFixtureMap()));
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_FALSE(whole->isEnabled());
}

// A frame that cannot be read refuses the stack's scale: the message names it, the option goes
// off and the frame shown stays as it was.
TEST_F(WindowStackTest, AStackWithABadFrameKeepsEachFramesOwnScale) {
  const std::string path = dir.filePath("stack.npy").toStdString();
  WriteFileBytes(path, StackNpy(3, 30, 40, {1.0, 0.5, std::nan("")}));
  ASSERT_TRUE(form.Start(path));
  Steps(viewer, View::YuvPalette);
  const FieldRaster before = viewer.FieldPicture();
  QAction* whole = Stack().StackScaleAction();
  whole->setChecked(true);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !Stack().Measuring() && !form.Loader()->Busy(); }, 30000));
  EXPECT_FALSE(whole->isChecked());
  EXPECT_FALSE(viewer.StackScaleOn());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].toStdString(), path + ": the sample at row 0, column 0 is NaN (frame 2)");
  EXPECT_TRUE(Shows("fieldPicture", before));
}

// A long pass (a stack of many frames) shows its dialog; Cancel turns the option off and leaves
// the frame shown as it was.
TEST_F(WindowStackTest, CancellingThePassTurnsTheOptionOff) {
  const std::string path = dir.filePath("many.npy").toStdString();
  WriteFileBytes(path, StackNpy(200000, 2, 2));
  ASSERT_TRUE(form.Start(path));
  Steps(viewer, View::YuvPalette);
  const FieldRaster before = viewer.FieldPicture();
  QAction* whole = Stack().StackScaleAction();
  whole->setChecked(true);
  QProgressDialog* progress = nullptr;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        progress = form.findChild<QProgressDialog*>("stackScaleProgress");
        return progress && progress->isVisible();
      },
      10000));
  EXPECT_TRUE(Stack().Measuring());
  emit progress->canceled();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Stack().Measuring(); }, 10000));
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_FALSE(whole->isChecked());
  EXPECT_FALSE(viewer.StackScaleOn());
  EXPECT_FALSE(progress->isVisible());
  EXPECT_TRUE(Shows("fieldPicture", before));
  EXPECT_TRUE(messages.empty());
}

TEST_F(WindowStackTest, ReloadAndFollowTakeTheFileAgainKeepingViewAndOffset) {
  const std::string path = WriteMap("field.apm", 20, 12, [](int x, int y) {
    return ApSample{std::uint8_t(x * 12 + y), std::uint8_t((x + y * 7) % 240)};
  });
  ASSERT_TRUE(form.Start(path));
  Steps(viewer);

  // The file rewritten: F5 shows the new content in the view and offset kept.
  WriteMap("field.apm", 20, 12, [](int x, int y) {
    return ApSample{std::uint8_t(250 - x * 9), std::uint8_t((x * 3 + y * 11) % 240)};
  });
  Viewer rewritten;
  ASSERT_TRUE(rewritten.Start(path));
  Steps(rewritten);
  ASSERT_FALSE(Shows("fieldPicture", rewritten.FieldPicture()));
  Stack().ReloadAction()->trigger();
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_TRUE(Shows("fieldPicture", rewritten.FieldPicture()));

  // Following, a file replaced by a rename shows once it is quiet.
  Stack().FollowAction()->setChecked(true);
  const std::string next = WriteMap("next.apm", 16, 10, [](int x, int y) {
    return ApSample{std::uint8_t(40 + x * 13), std::uint8_t((x * 5 + y * 2) % 240)};
  });
  Viewer followed;
  ASSERT_TRUE(followed.Start(next));
  Steps(followed);
  ASSERT_EQ(std::rename(next.c_str(), path.c_str()), 0);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        return !form.Loader()->Busy() && viewer.Store().lastCol == 15 &&
               Shows("fieldPicture", followed.FieldPicture());
      },
      5000));
  // A change written in place is followed as well.
  WriteMap("field.apm", 20, 12, [](int x, int y) {
    return ApSample{std::uint8_t(250 - x * 9), std::uint8_t((x * 3 + y * 11) % 240)};
  });
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return !form.Loader()->Busy() && Shows("fieldPicture", rewritten.FieldPicture()); },
      5000));
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace orvanel::test
