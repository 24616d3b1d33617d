// A profile along a line dragged on the field picture: the panel's samples against the profile
// of the same segment measured directly, the line kept in the input's own samples where the
// picture shows a larger field picked, the values under the pointer, and the CSV that Save
// profile… writes against orvanel-render's.

#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <bit>
#include <cmath>
#include <complex>
#include <cstring>

#include "WindowFixture.h"
#include "analysis/Profile.h"
#include "app/ProfilePanel.h"
#include "app/ProfileTool.h"
#include "formats/numpy/NpyFile.h"
#include "support/Process.h"
#include "viewer/ProfileInput.h"

namespace orvanel::test {
namespace {

using Values = std::function<std::complex<double>(double col, double row)>;

// A Gaussian beam of 1/e amplitude radius 20 samples centred on (100, 60), tilted so that its
// phase climbs 0.3 rad per sample along x.
constexpr double kWaist = 20.0;
constexpr double kRamp = 0.3;
std::complex<double> TiltedGaussian(double x, double y) {
  const double r2 = (x - 100.0) * (x - 100.0) + (y - 60.0) * (y - 60.0);
  return std::polar(std::exp(-r2 / (kWaist * kWaist)), kRamp * x);
}

class WindowProfileTest : public WindowTest {
 protected:
  std::string WriteNpy(const QString& name, int rows, int cols, const Values& values) {
    std::vector<std::uint8_t> bytes =
        EncodeNpyHeader(std::uint64_t(rows), std::uint64_t(cols), "<c16", false);
    static_assert(std::endian::native == std::endian::little);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        const std::complex<double> z = values(c, r);
        const double parts[] = {z.real(), z.imag()};
        const auto* b = reinterpret_cast<const std::uint8_t*>(parts);
        bytes.insert(bytes.end(), b, b + sizeof parts);
      }
    const std::string path = dir.filePath(name).toStdString();
    test::WriteFileBytes(path, bytes);
    return path;
  }

  ProfileTool* Tool() { return form.findChild<ProfileTool*>("profileTool"); }
  QWidget* Picture() { return Control("fieldPicture"); }

  static void Send(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button,
                   Qt::MouseButtons held) {
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
  }

  // A drag on the picture with the button, from one screen pixel to another in a few moves.
  void Drag(Qt::MouseButton button, QPoint from, QPoint to) {
    QWidget* picture = Picture();
    Send(picture, QEvent::MouseButtonPress, from, button, button);
    for (int step = 1; step <= 4; ++step)
      Send(picture, QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, button);
    Send(picture, QEvent::MouseButtonRelease, to, button, Qt::NoButton);
  }

  ::testing::AssertionResult Measured() {
    if (QTest::qWaitFor([this] { return !Tool()->Busy(); }, 10000))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the profile is still being measured after 10 s";
  }

  // The profile of the segment measured directly on the field's values.
  static std::vector<ProfileSample> Direct(const Values& values, int rows, int cols,
                                           const ProfileLine& line) {
    const ComplexSpanReader read = [&values](std::int64_t row, std::int64_t firstCol,
                                             std::int64_t count, std::complex<double>* out) {
      for (std::int64_t i = 0; i < count; ++i) out[i] = values(double(firstCol + i), double(row));
      return true;
    };
    std::vector<ProfileSample> samples;
    std::string error;
    EXPECT_TRUE(MeasureProfile(cols, rows, line, read, &samples, &error)) << error;
    return samples;
  }

  static void ExpectSameSamples(const std::vector<ProfileSample>& shown,
                                const std::vector<ProfileSample>& direct, double tolerance) {
    ASSERT_EQ(shown.size(), direct.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      SCOPED_TRACE("sample " + std::to_string(i));
      EXPECT_NEAR(shown[i].s, direct[i].s, 1e-9);
      EXPECT_NEAR(shown[i].x, direct[i].x, 1e-9);
      EXPECT_NEAR(shown[i].y, direct[i].y, 1e-9);
      EXPECT_NEAR(shown[i].amplitude, direct[i].amplitude, tolerance);
      EXPECT_NEAR(shown[i].phaseUnwrapped, direct[i].phaseUnwrapped, tolerance * 100);
    }
  }
};

TEST_F(WindowProfileTest, MiddleDragMeasuresTheFileAtFullPrecision) {
  const std::string path = WriteNpy("beam.npy", 120, 200, TiltedGaussian);
  ASSERT_TRUE(form.Start(path));
  ProfileTool* tool = Tool();
  ASSERT_NE(tool, nullptr);
  EXPECT_FALSE(tool->Dock()->isVisibleTo(&form));

  // 200 x 120 fits the display 1:1: screen pixel (k, j) is input sample (k, j).
  Drag(Qt::MiddleButton, QPoint(20, 60), QPoint(180, 60));
  ASSERT_TRUE(Measured());
  ASSERT_TRUE(tool->Line().has_value());
  const ProfileLine line = *tool->Line();
  EXPECT_EQ(line.x0, 20.0);
  EXPECT_EQ(line.y0, 60.0);
  EXPECT_EQ(line.x1, 180.0);
  EXPECT_EQ(line.y1, 60.0);
  EXPECT_TRUE(tool->Dock()->isVisibleTo(&form));
  EXPECT_TRUE(tool->FromFile());

  const std::vector<ProfileSample>& samples = tool->Samples();
  ExpectSameSamples(samples, Direct(TiltedGaussian, 120, 200, line), 1e-12);
  ASSERT_EQ(samples.size(), 161u);
  // The peak at the centre, the amplitude down to 1/e at the waist on either side, the phase
  // climbing evenly along the whole line.
  std::size_t peak = 0;
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (samples[i].intensity > samples[peak].intensity) peak = i;
  EXPECT_EQ(samples[peak].x, 100.0);
  const auto crossing = [&samples](std::size_t from, int step) {
    for (std::size_t i = from;; i += std::size_t(step)) {
      const ProfileSample& a = samples[i];
      const ProfileSample& b = samples[i + std::size_t(step)];
      if (b.amplitude < std::exp(-1.0)) {
        const double t = (a.amplitude - std::exp(-1.0)) / (a.amplitude - b.amplitude);
        return a.s + t * (b.s - a.s);
      }
    }
  };
  const double width = crossing(peak, 1) - crossing(peak, -1);
  EXPECT_NEAR(width, 2 * kWaist, 2 * kWaist * 0.005);
  EXPECT_NEAR(samples.back().phaseUnwrapped - samples.front().phaseUnwrapped, kRamp * 160, 1e-9);

  // The values under the pointer over the plot at the peak.
  ProfilePanel* panel = tool->Panel();
  panel->Plot()->resize(500, 200);  // as laid out in a window shown
  MoveOver(panel->Plot(), panel->PointAtDistance(samples[peak].s));
  EXPECT_EQ(panel->HoveredSample(), int(peak));
  EXPECT_TRUE(panel->ValuesText().contains("x 100  y 60  amplitude 1 "))
      << panel->ValuesText().toStdString();
  EXPECT_EQ(panel->findChild<QLabel*>("profileValues")->text(), panel->ValuesText());

  // The intensity follows the window's scale: on the log scale, in dB below the peak.
  IntensityScale log;
  log.kind = ScaleKind::kLog;
  viewer.SetScale(log);
  EXPECT_EQ(panel->Scale(), log);
  EXPECT_TRUE(panel->ValuesText().contains("intensity 1 (0 dB)"))
      << panel->ValuesText().toStdString();

  // A wider line averages across it, as the profile of the same band does.
  panel->findChild<QSpinBox*>("profileWidth")->setValue(5);
  ASSERT_TRUE(Measured());
  ProfileLine wide = line;
  wide.width = 5;
  ExpectSameSamples(tool->Samples(), Direct(TiltedGaussian, 120, 200, wide), 1e-12);
}

TEST_F(WindowProfileTest, SavedCsvIsTheRenderersCsv) {
  const std::string path = WriteNpy("beam.npy", 120, 200, TiltedGaussian);
  ASSERT_TRUE(form.Start(path));
  Drag(Qt::MiddleButton, QPoint(30, 20), QPoint(170, 101));
  ASSERT_TRUE(Measured());
  const std::string csvPath = dir.filePath("profile.csv").toStdString();
  Tool()->saveProfileDialog = [&csvPath] { return std::optional<std::string>(csvPath); };
  form.findChild<QAction*>("saveProfileAction")->trigger();
  const std::vector<std::uint8_t> saved = test::ReadFileBytes(csvPath);

  test::ScratchDir scratch;
  const test::Outcome rendered = test::RunProgram(
      scratch, ORVANEL_RENDER_EXE, {path, "--profile", "30,20,170,101", "--profile-out", "-"});
  ASSERT_EQ(rendered.status, 0) << rendered.err;
  EXPECT_EQ(std::string(saved.begin(), saved.end()), rendered.out);
  EXPECT_TRUE(messages.empty());
}

// In profile mode the left button draws (out of it, it pans); a field larger than the display is
// picked, and the line's ends are the input positions of the pixels under the pointer, drawn back
// on them.
TEST_F(WindowProfileTest, ProfileModeOnAPickedFieldKeepsInputPositions) {
  const auto values = [](double x, double y) {
    return std::polar(1.0 + 0.001 * x, 0.01 * x + 0.02 * y);
  };
  const std::string path = WriteNpy("large.npy", 400, 600, values);
  ASSERT_TRUE(form.Start(path));
  ProfileTool* tool = Tool();
  MenuItem("profileAction")->trigger();
  Drag(Qt::LeftButton, QPoint(10, 20), QPoint(200, 100));
  ASSERT_TRUE(Measured());
  ASSERT_TRUE(tool->Line().has_value());
  const ProfileLine line = *tool->Line();
  const float scaleX = float(600.0 / 255.0);
  const float scaleY = float(400.0 / 255.0);
  EXPECT_NEAR(line.x0, 10 * double(scaleX), 1e-9);
  EXPECT_NEAR(line.y0, 20 * double(scaleY), 1e-9);
  EXPECT_NEAR(line.x1, 200 * double(scaleX), 1e-9);
  EXPECT_NEAR(line.y1, 100 * double(scaleY), 1e-9);
  const QPointF end = tool->DisplayAt(line.x1, line.y1);
  EXPECT_NEAR(end.x(), 200.5, 1e-9);
  EXPECT_NEAR(end.y(), 100.5, 1e-9);
  EXPECT_TRUE(tool->FromFile());
  ExpectSameSamples(tool->Samples(), Direct(values, 400, 600, line), 1e-12);

  // An end dragged by its handle moves alone.
  Drag(Qt::LeftButton, QPoint(200, 100), QPoint(150, 120));
  ASSERT_TRUE(Measured());
  EXPECT_EQ(tool->Line()->x0, line.x0);
  EXPECT_NEAR(tool->Line()->x1, 150 * double(scaleX), 1e-9);

  tool->Panel()->findChild<QPushButton*>("clearProfileButton")->click();
  EXPECT_FALSE(tool->Line().has_value());
  EXPECT_FALSE(tool->Dock()->isVisibleTo(&form));
  EXPECT_FALSE(form.findChild<QAction*>("saveProfileAction")->isEnabled());

  // Out of profile mode the left button pans the picture and draws nothing.
  MenuItem("profileAction")->trigger();
  Drag(Qt::LeftButton, QPoint(10, 20), QPoint(200, 100));
  EXPECT_FALSE(tool->Line().has_value()) << "the left button draws only in profile mode";
}

// A file that can no longer be read is measured on the samples the window holds, saying why.
TEST_F(WindowProfileTest, AFileGoneIsMeasuredOnTheSamplesHeld) {
  const std::string path = WriteNpy("beam.npy", 120, 200, TiltedGaussian);
  ASSERT_TRUE(form.Start(path));
  ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
  Drag(Qt::MiddleButton, QPoint(20, 60), QPoint(180, 60));
  ASSERT_TRUE(Measured());
  EXPECT_FALSE(Tool()->FromFile());
  std::vector<ProfileSample> held;
  ASSERT_TRUE(MeasureShownProfile(viewer, *Tool()->Line(), &held));
  ExpectSameSamples(Tool()->Samples(), held, 0.0);
  const QString note = Tool()->Panel()->findChild<QLabel*>("profileNote")->text();
  EXPECT_TRUE(note.contains("beam.npy") && note.contains("holds")) << note.toStdString();
}

// A map holds only its bytes: the profile is measured on them, as orvanel-render measures it.
TEST_F(WindowProfileTest, AMapIsMeasuredOnTheSamplesHeld) {
  const std::string map = WriteFixtureMap();
  StartWith(map);
  Drag(Qt::MiddleButton, QPoint(1, 1), QPoint(18, 10));
  ASSERT_TRUE(Measured());
  ASSERT_TRUE(Tool()->Line().has_value());
  EXPECT_FALSE(Tool()->FromFile());
  std::vector<ProfileSample> expected;
  ASSERT_TRUE(MeasureInputProfile(map, reference, *Tool()->Line(), &expected));
  ExpectSameSamples(Tool()->Samples(), expected, 0.0);
  EXPECT_TRUE(Tool()->Panel()->findChild<QLabel*>("profileNote")->text().contains("holds"));
}

// A map larger than the display holds only the samples it picked: the line is measured on them,
// carried onto the display grid and back, its ends the held samples under them and its samples
// evenly spaced along the line in the input's own positions.
TEST_F(WindowProfileTest, APickedMapIsMeasuredOnTheDisplayGrid) {
  const std::string map = WriteMap("large.apm", 600, 300, [](int x, int y) -> ApSample {
    return {std::uint8_t(40 + (x + 2 * y) % 200), std::uint8_t((3 * x + y) % 240)};
  });
  ASSERT_TRUE(form.Start(map));
  Drag(Qt::MiddleButton, QPoint(10, 20), QPoint(200, 100));
  ASSERT_TRUE(Measured());
  ASSERT_TRUE(Tool()->Line().has_value());
  EXPECT_FALSE(Tool()->FromFile());
  const ProfileLine line = *Tool()->Line();
  const std::vector<ProfileSample>& samples = Tool()->Samples();
  ASSERT_EQ(std::int64_t(samples.size()), ProfileSampleCount(line));
  const double length = std::hypot(line.x1 - line.x0, line.y1 - line.y0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / double(samples.size() - 1);
    EXPECT_NEAR(samples[i].x, line.x0 + t * (line.x1 - line.x0), 1e-9) << i;
    EXPECT_NEAR(samples[i].y, line.y0 + t * (line.y1 - line.y0), 1e-9) << i;
    EXPECT_NEAR(samples[i].s, t * length, 1e-9) << i;
  }
  const auto held = [this](int x, int y) {
    const ApSample s = viewer.Store().fieldMap[std::size_t(x)][std::size_t(y)];
    return std::polar(s.amplitude / 255.0, s.phase * kPi / 120);
  };
  for (const auto& [sample, pixel] :
       {std::pair{samples.front(), QPoint(10, 20)}, std::pair{samples.back(), QPoint(200, 100)}}) {
    const std::complex<double> z = held(pixel.x(), pixel.y());
    EXPECT_NEAR(sample.amplitude, std::abs(z), 1e-12);
    EXPECT_NEAR(sample.phase, std::arg(z), 1e-12);
  }
  EXPECT_TRUE(Tool()->Panel()->findChild<QLabel*>("profileNote")->text().contains("display pixel"));
}

}  // namespace
}  // namespace orvanel::test
