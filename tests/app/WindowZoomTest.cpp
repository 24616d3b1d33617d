// The window's zoom and pan: the picture area shows, one display pixel on one screen pixel, what
// orvanel-render draws for the viewport the window reports, and the line under the controls reads
// the input sample under the pointer.

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include "WindowFixture.h"
#include "app/StatusLine.h"
#include "model/Viewport.h"

namespace orvanel::test {

namespace {

class ZoomTest : public WindowTest {
 protected:
  // A 300 x 200 map whose samples differ from their neighbours in amplitude and phase.
  std::string WriteWideMap() {
    return WriteMap("wide.apm", 300, 200, [](int x, int y) {
      return ApSample{std::uint8_t((x * 7 + y * 3) % 256), std::uint8_t((x * 5 + y * 11) % 240)};
    });
  }

  void ShowGrown() {
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(form.width() + 240, form.height() + 120);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Control("fieldPicture")->width() > 256; }));
    ASSERT_TRUE(ReadsEnded(form));
  }

  // orvanel-render of the map with the window's viewport and the options given, as a picture.
  QImage Rendered(const std::string& map, const QStringList& options) {
    const Viewport& v = viewer.ViewportOfLoads();
    const QString out = dir.filePath("rendered.png");
    QFile::remove(out);
    QStringList args = {QString::fromStdString(map),
                        "-o",
                        out,
                        "--grid",
                        QString("%1x%2").arg(v.gridWidth).arg(v.gridHeight),
                        "--fit",
                        FitName(v.fit),
                        "--reduce",
                        ReduceName(v.reduce)};
    if (!v.region.IsWhole())
      args << "--region"
           << QString("%1,%2,%3,%4")
                  .arg(v.region.x)
                  .arg(v.region.y)
                  .arg(v.region.width)
                  .arg(v.region.height);
    args += options;
    QProcess render;
    render.start(ORVANEL_RENDER_EXE, args);
    if (!render.waitForFinished(20000) || render.exitCode() != 0)
      ADD_FAILURE() << "orvanel-render " << args.join(' ').toStdString() << ": "
                    << render.readAllStandardError().toStdString();
    return QImage(out).convertToFormat(QImage::Format_RGB32);
  }

  // The window's picture area over the grid against the renderer's picture, pixel for pixel.
  ::testing::AssertionResult ShowsRendered(const QImage& rendered) {
    const Viewport& v = viewer.ViewportOfLoads();
    const QImage shown =
        Control("fieldPicture")->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A saved picture holds the samples shown, in whole groups of four pixels across (as File,
    // Save always wrote them).
    const int cols = viewer.Store().lastCol + 1;
    const int rows = viewer.Store().lastRow + 1;
    if ((rendered.width() != cols && rendered.width() != cols / 4 * 4) ||
        (rendered.height() != rows && rendered.height() != rows / 4 * 4))
      return ::testing::AssertionFailure()
             << "the rendered picture is " << rendered.width() << "x" << rendered.height()
             << ", the field shown " << cols << "x" << rows;
    if (shown.width() < v.gridWidth || shown.height() < v.gridHeight)
      return ::testing::AssertionFailure()
             << "the picture area is " << shown.width() << "x" << shown.height();
    for (int y = 0; y < rendered.height(); ++y)
      for (int x = 0; x < rendered.width(); ++x)
        if (shown.pixel(x, y) != rendered.pixel(x, y))
          return ::testing::AssertionFailure()
                 << "pixel " << x << ", " << y << " is " << std::hex << shown.pixel(x, y)
                 << " on screen and " << rendered.pixel(x, y) << " rendered";
    return ::testing::AssertionSuccess();
  }
};

}  // namespace

TEST_F(ZoomTest, TheZoomedAndPannedPictureIsWhatTheRendererDrawsForTheWindowsViewport) {
  const std::string map = WriteWideMap();
  form.Start(map);
  ShowGrown();
  // The phase offset and the view stay through every read that a zoom or a pan makes.
  viewer.SetPhaseBoxValue(60);
  Click("applyButton");
  form.ZoomBy(3.0, QPointF(70, 45));
  ASSERT_TRUE(ReadsEnded(form));
  form.Pan(-41, 23);
  ASSERT_TRUE(ReadsEnded(form));
  const Viewport zoomed = viewer.ViewportOfLoads();
  EXPECT_EQ(zoomed.fit, Fit::kAspect);
  EXPECT_LT(zoomed.region.width, 300u);
  EXPECT_GT(zoomed.region.x, 0u);
  EXPECT_TRUE(ShowsRendered(Rendered(map, {"--apply", "60"})));
  for (const char* view : {"hologramButton", "yuvPaletteButton", "zeroLinesButton"}) {
    Click(view);
    const ViewEntry* entry = nullptr;
    for (const ViewEntry& e : Views())
      if (QString(e.objectName) == view) entry = &e;
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(ShowsRendered(Rendered(
        map, {"--apply", "60", "--view", QString::fromStdString(std::string(entry->name))})))
        << view;
  }
  // Marks too.
  MenuItem("markVorticesAction")->trigger();
  EXPECT_TRUE(ShowsRendered(Rendered(map, {"--apply", "60", "--view", "zero", "--mark-vortices"})));
  // The arrows pan, with the focus on the picture.
  Control("fieldPicture")->setFocus();
  QTest::keyClick(Control("fieldPicture"), Qt::Key_Left);
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_LT(viewer.ViewportOfLoads().region.x, zoomed.region.x);
  EXPECT_TRUE(ShowsRendered(Rendered(map, {"--apply", "60", "--view", "zero", "--mark-vortices"})));
}

TEST_F(ZoomTest, OneToOneShowsEachSampleOnOnePixelAndTheStatusLineReadsIt) {
  const std::string map = WriteWideMap();
  form.Start(map);
  ShowGrown();
  QWidget* picture = Control("fieldPicture");
  MoveOver(picture, {100, 80});
  MenuItem("oneToOneAction")->trigger();
  ASSERT_TRUE(ReadsEnded(form));
  const Viewport v = viewer.ViewportOfLoads();
  EXPECT_EQ(std::uint64_t(v.gridWidth), v.region.width);
  EXPECT_EQ(std::uint64_t(v.gridHeight), v.region.height);
  EXPECT_EQ(v.region.width, std::min<std::uint64_t>(300, std::uint64_t(picture->width())));
  EXPECT_TRUE(ShowsRendered(Rendered(map, {})));
  struct Case {
    QPoint at;
    QString says;
  };
  const auto sampleText = [&v](int x, int y) {
    return QString("column %1, row %2:")
        .arg(v.region.x + std::uint64_t(x))
        .arg(v.region.y + std::uint64_t(y));
  };
  for (const Case& c :
       {Case{{0, 0}, sampleText(0, 0)}, Case{{123, 45}, sampleText(123, 45)},
        Case{{v.gridWidth - 1, v.gridHeight - 1}, sampleText(v.gridWidth - 1, v.gridHeight - 1)}}) {
    MoveOver(picture, c.at);
    const QString status = form.findChild<StatusLine*>("pointerStatus")->text();
    EXPECT_TRUE(status.startsWith(c.says)) << status.toStdString();
    // The line says how orvanel-render replays the picture.
    EXPECT_TRUE(status.contains(QString("region %1,%2 %3 x %4 of 300 x 200 on %5 x %6 pixels")
                                    .arg(v.region.x)
                                    .arg(v.region.y)
                                    .arg(v.region.width)
                                    .arg(v.region.height)
                                    .arg(v.gridWidth)
                                    .arg(v.gridHeight)))
        << status.toStdString();
    EXPECT_TRUE(status.contains("zoom 100%")) << status.toStdString();
  }
  if (v.gridHeight < picture->height()) {
    MoveOver(picture, {2, v.gridHeight + 1});
    EXPECT_TRUE(form.findChild<StatusLine*>("pointerStatus")->text().startsWith("outside the field"));
    EXPECT_EQ(Control<QLineEdit>("amplitudeReadout")->text(), "out of zone");
  }
  // Fit: the whole field again.
  MenuItem("fitAction")->trigger();
  ASSERT_TRUE(ReadsEnded(form));
  EXPECT_EQ(viewer.ViewportOfLoads().region, (Region{0, 0, 300, 200}));
  EXPECT_TRUE(ShowsRendered(Rendered(map, {})));
}

TEST_F(ZoomTest, TheWindowShowsTheClassicPictureUntilItGrowsOrZooms) {
  const std::string map = WriteWideMap();
  form.Start(map);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  EXPECT_EQ(viewer.ViewportOfLoads(), Viewport{});
  EXPECT_EQ(Control("fieldPicture")->size(), QSize(256, 256));
  EXPECT_TRUE(ShowsRendered(Rendered(map, {})));
}

}  // namespace orvanel::test
