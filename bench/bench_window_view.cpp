// The window at work on a 2048 x 2048 complex64 .npy shown at 1:1 in a 1400 x 1000 window:
// - panning: 100 presses of the right arrow, each pan read again beside the window and drawn
//   before the next press; prints the pans a second;
// - the pointer: 2000 moves over the picture, each giving the readout, the legend's marker and the
//   status line, and painted; prints the processor time of one move in ms.
// Output: "<pans a second> <ms a pan> <ms of processor time a pointer move>". Run under
// QT_QPA_PLATFORM=offscreen or a private X server.

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "app/FieldLoader.h"
#include "app/MainWindow.h"
#include "formats/numpy/NpyFile.h"
#include "viewer/Viewer.h"

namespace {

constexpr int kSide = 2048;

// A Gaussian beam with a tilt and a vortex, so that every view has structure to draw.
bool WriteField(const std::string& path) {
  const std::vector<std::uint8_t> header =
      orvanel::EncodeNpyHeader({std::uint64_t(kSide), std::uint64_t(kSide)}, "<c8", false);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  std::vector<float> row(2 * std::size_t(kSide));
  for (int r = 0; r < kSide; ++r) {
    for (int c = 0; c < kSide; ++c) {
      const double x = (c - kSide / 2) / 600.0;
      const double y = (r - kSide / 2) / 600.0;
      const double envelope = std::exp(-(x * x + y * y));
      const double phase = 40.0 * x + std::atan2(y, x);
      row[2 * std::size_t(c)] = float(envelope * std::cos(phase));
      row[2 * std::size_t(c) + 1] = float(envelope * std::sin(phase));
    }
    out.write(reinterpret_cast<const char*>(row.data()),
              std::streamsize(row.size() * sizeof(float)));
  }
  return bool(out);
}

double ProcessSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

bool ReadsEnded(orvanel::MainWindow& form) {
  return QTest::qWaitFor([&form] { return !form.Loader()->Busy(); }, 30000);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const std::string path = dir.filePath("beam.npy").toStdString();
  if (!WriteField(path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  orvanel::Viewer viewer;
  orvanel::MainWindow form(viewer);
  form.show();
  QApplication::setActiveWindow(&form);
  if (!QTest::qWaitForWindowExposed(&form) || !form.Start(path)) return 1;
  form.resize(1400, 1000);
  auto* picture = form.findChild<QWidget*>("fieldPicture");
  if (!picture || !QTest::qWaitFor([picture] { return picture->width() > 1000; }) ||
      !ReadsEnded(form))
    return 1;
  viewer.CheckView(orvanel::View::RbPalette);
  form.ZoomOneToOne(QPointF(picture->width() / 2.0, picture->height() / 2.0));
  if (!ReadsEnded(form)) return 1;
  // The pan starts at the field's left edge, so that 100 steps stay inside it.
  form.Pan(1e6, 0);
  if (!ReadsEnded(form)) return 1;
  QApplication::processEvents();
  picture->setFocus();

  constexpr int kPans = 100;
  const std::uint64_t firstColumn = viewer.ViewportOfLoads().region.x;
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < kPans; ++k) {
    QTest::keyClick(picture, Qt::Key_Right);
    if (!ReadsEnded(form)) return 1;
    QApplication::processEvents();
  }
  const double panSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (viewer.ViewportOfLoads().region.x <= firstColumn) {
    std::fprintf(stderr, "the arrows did not pan (first column %llu)\n",
                 static_cast<unsigned long long>(firstColumn));
    return 1;
  }

  constexpr int kMoves = 2000;
  const int w = picture->width() - 20;
  const int h = picture->height() - 20;
  const double before = ProcessSeconds();
  for (int k = 0; k < kMoves; ++k) {
    const QPoint at(10 + (k * 37) % w, 10 + (k * 23) % h);
    QMouseEvent move(QEvent::MouseMove, at, picture->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(picture, &move);
    QApplication::processEvents();
  }
  const double moveSeconds = ProcessSeconds() - before;
  std::printf("%.1f %.2f %.3f\n", kPans / panSeconds, 1e3 * panSeconds / kPans,
              1e3 * moveSeconds / kMoves);
  return 0;
}
