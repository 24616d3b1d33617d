// Stepping through a stack in the window: 100 frames of 256 x 256 (a 100 x 256 x 256 complex64
// .npy), one Page Down at a time, each step read (beside the window) and drawn before the next
// key. Prints the frames a second, to be set against the keyboard's repeat rate (about 30 a
// second), and the time of one step. Run under QT_QPA_PLATFORM=offscreen or a private X server.

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/FieldLoader.h"
#include "app/MainWindow.h"
#include "formats/numpy/NpyFile.h"
#include "viewer/Viewer.h"

namespace {

bool WriteStack(const std::string& path, int frames, int side) {
  const std::vector<std::uint8_t> header = orvanel::EncodeNpyHeader(
      {std::uint64_t(frames), std::uint64_t(side), std::uint64_t(side)}, "<c8", false);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
  std::vector<float> frame(2 * std::size_t(side) * std::size_t(side));
  for (int k = 0; k < frames; ++k) {
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c) {
        const std::size_t i = 2 * (std::size_t(r) * std::size_t(side) + std::size_t(c));
        frame[i] = float(c - side / 2 - k);
        frame[i + 1] = float(r - side / 2);
      }
    out.write(reinterpret_cast<const char*>(frame.data()),
              std::streamsize(frame.size() * sizeof(float)));
  }
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const std::string path = dir.filePath("stack.npy").toStdString();
  constexpr int kFrames = 100;
  if (!WriteStack(path, kFrames, 256)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return 1;
  }
  orvanel::Viewer viewer;
  orvanel::MainWindow form(viewer);
  form.show();
  QApplication::setActiveWindow(&form);
  if (!QTest::qWaitForWindowExposed(&form) || !form.Start(path)) return 1;
  viewer.CheckView(orvanel::View::RbPalette);
  QApplication::processEvents();
  const auto start = std::chrono::steady_clock::now();
  for (int k = 1; k < kFrames; ++k) {
    QTest::keyClick(&form, Qt::Key_PageDown);
    if (!QTest::qWaitFor([&] { return !form.Loader()->Busy(); }, 10000)) return 1;
    QApplication::processEvents();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (viewer.FieldFrame() != kFrames - 1) {
    std::fprintf(stderr, "stepped to frame %llu, not %d\n",
                 static_cast<unsigned long long>(viewer.FieldFrame()), kFrames - 1);
    return 1;
  }
  std::printf("%.1f %.2f\n", (kFrames - 1) / seconds, 1e3 * seconds / (kFrames - 1));
  return 0;
}
