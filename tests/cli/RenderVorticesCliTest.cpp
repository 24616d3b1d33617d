// orvanel-render --vortices over every sample of a .npy file and of a stored .npz array, against
// a plaquette count of the same samples made here in NumPy: the same cells with the same charges,
// placed in the input's own samples, over the whole field and over a region; and the marks
// --mark-vortices draws, which are the list's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/Files.h"
#include "support/Outcome.h"
#include "support/Process.h"
#include "support/Python.h"
#include "support/Viewer.h"

namespace orvanel::test {
namespace {

Outcome Render(const ScratchDir& dir, const std::vector<std::string>& args) {
  return RunProgram(dir, ORVANEL_RENDER_EXE, args);
}

// A 1024 x 1024 speckle field (random phases through a circular pupil, grains of 6 samples) as
// complex64, saved as f.npy (in Fortran order) and as the stored array "field" of f.npz (in C
// order) after a 1-D array; then the
// charged cells of the plaquette count, "column row charge" a line, of the whole field (all.txt)
// and of the region 100,200,512,300 (region.txt, in the field's own columns and rows).
constexpr const char* kSpeckleScript = R"(import sys
import numpy as np
folder = sys.argv[1]
n = 1024
rng = np.random.default_rng(3)
f = np.fft.fftfreq(n) * n
pupil = (f[None, :] ** 2 + f[:, None] ** 2) <= (n / 6 / 2) ** 2
z = np.fft.ifft2(pupil * np.exp(2j * np.pi * rng.random((n, n)))).astype(np.complex64)
assert z.flags.f_contiguous
np.save(folder + "/f.npy", z)
# The archive holds the array in C order, the .npy file in the Fortran order of the FFT.
np.savez(folder + "/f.npz", first=np.arange(3.0), field=np.ascontiguousarray(z))
def cells(z, x0, y0, name):
    theta = np.angle(z.astype(np.complex128))
    across = (np.diff(theta, axis=1) + np.pi) % (2 * np.pi) - np.pi
    down = (np.diff(theta, axis=0) + np.pi) % (2 * np.pi) - np.pi
    winding = down[:, :-1] + across[1:, :] - down[:, 1:] - across[:-1, :]
    q = np.rint(winding / (2 * np.pi)).astype(int)
    rows, cols = np.nonzero(q)
    with open(folder + "/" + name, "w") as out:
        for r, c in zip(rows, cols):
            out.write(f"{c + x0} {r + y0} {q[r, c]}\n")
cells(z, 0, 0, "all.txt")
cells(z[200:500, 100:612], 100, 200, "region.txt")
# A part of it that the display holds whole.
np.save(folder + "/part.npy", np.ascontiguousarray(z[300:500, 400:640]))
)";

using Cell = std::tuple<long, long, int>;  // column, row, charge

std::vector<Cell> ReadCells(const std::string& path) {
  std::vector<Cell> cells;
  std::ifstream in(path);
  long c = 0, r = 0;
  int q = 0;
  while (in >> c >> r >> q) cells.emplace_back(c, r, q);
  return cells;
}

struct Row {
  double x, y;
  int charge;
  double mapX, mapY;
};

std::vector<Row> CsvRows(const std::string& csv) {
  std::vector<Row> rows;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "x,y,charge,map_x,map_y");
  while (std::getline(in, line)) {
    Row r{};
    EXPECT_EQ(
        std::sscanf(line.c_str(), "%lf,%lf,%d,%lf,%lf", &r.x, &r.y, &r.charge, &r.mapX, &r.mapY), 5)
        << line;
    rows.push_back(r);
  }
  return rows;
}

// Each listed vortex lies in (or on the edge of, to the CSV's thousandth) a charged cell of the
// count, with its charge, and each cell holds one: the lists are the same.
void ExpectTheSameCells(const std::vector<Row>& listed, const std::vector<Cell>& cells) {
  ASSERT_FALSE(cells.empty());
  EXPECT_EQ(listed.size(), cells.size());
  std::map<std::pair<long, long>, int> open;
  for (const auto& [c, r, q] : cells) open[{c, r}] = q;
  int unmatched = 0;
  for (const Row& v : listed) {
    bool found = false;
    for (long c = long(std::floor(v.mapX - 0.0015)); !found && c <= long(v.mapX + 0.0015); ++c)
      for (long r = long(std::floor(v.mapY - 0.0015)); !found && r <= long(v.mapY + 0.0015); ++r)
        if (const auto it = open.find({c, r}); it != open.end() && it->second == v.charge) {
          open.erase(it);
          found = true;
        }
    if (!found) ++unmatched;
  }
  EXPECT_EQ(unmatched, 0);
  EXPECT_TRUE(open.empty()) << open.size() << " cells of the count not listed";
}

TEST(RenderVortices, EverySampleOfTheFileIsSearchedAsThePlaquetteCountSays) {
  const std::string python = PythonWith("numpy");
  if (python.empty()) GTEST_SKIP() << "no Python with NumPy";
  ScratchDir dir;
  std::ofstream(dir.File("speckle.py")) << kSpeckleScript;
  ASSERT_EQ(RunShell(python + " " + Quoted(dir.File("speckle.py")) + " " + Quoted(dir.Path())), 0);
  const std::vector<Cell> all = ReadCells(dir.File("all.txt"));
  const std::vector<Cell> region = ReadCells(dir.File("region.txt"));
  // A dense speckle: far more vortices than the 256 x 256 display could resolve.
  ASSERT_GT(all.size(), 8000u);

  for (const char* input : {"f.npy", "f.npz"}) {
    SCOPED_TRACE(input);
    std::vector<std::string> args = {dir.File(input), "--vortices", "-"};
    if (std::string(input) == "f.npz") args.insert(args.end(), {"--var", "field"});
    Outcome o = Render(dir, args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const std::vector<Row> listed = CsvRows(o.out);
    ExpectTheSameCells(listed, all);
    // x and y stay on the 256 x 256 display: the input's samples over its picking factor.
    const double scale = 1024.0 / 255.0;
    for (const Row& v : listed) {
      ASSERT_NEAR(v.x, v.mapX / scale, 0.0011);
      ASSERT_NEAR(v.y, v.mapY / scale, 0.0011);
    }

    args.insert(args.end(), {"--region", "100,200,512,300"});
    o = Render(dir, args);
    ASSERT_EQ(o.status, 0) << o.err;
    const std::vector<Row> inRegion = CsvRows(o.out);
    ExpectTheSameCells(inRegion, region);
    for (const Row& v : inRegion) {
      ASSERT_NEAR(v.x, (v.mapX - 100) / (512.0 / 255.0), 0.0011);
      ASSERT_NEAR(v.y, (v.mapY - 200) / (300.0 / 255.0), 0.0011);
    }
  }
}

// The pixels in which two BMP files of one extent differ.
int DifferingPixels(const Bytes& a, const Bytes& b) {
  const BmpView left{a};
  const BmpView right{b};
  EXPECT_EQ(left.Width(), right.Width());
  EXPECT_EQ(left.Height(), right.Height());
  EXPECT_EQ(left.Bits(), 24);
  EXPECT_EQ(right.Bits(), 24);
  int differing = 0;
  for (int y = 0; y < int(left.Height()); ++y)
    for (int x = 0; x < int(left.Width()); ++x)
      differing += !(left.Colour(x, y) == right.Colour(x, y));
  return differing;
}

// The field's picture with the marks of the given vortices (display coordinates) drawn on, as
// File, Save writes it.
Bytes MarkedPicture(Viewer& viewer, std::vector<Vortex> vortices) {
  viewer.SetFoundVortices(std::move(vortices));
  Bytes bytes;
  std::string error;
  EXPECT_TRUE(Done(viewer.EncodeFieldPicture(PictureFormat::kBmp, &bytes, true), &error)) << error;
  return bytes;
}

// --mark-vortices draws the vortices of the list --vortices writes that fall on the display, at
// their places there, as the window does: for a speckle reduced four times, not the vortices of
// its displayed samples but those of all its samples, each where the CSV puts it (up to the CSV's
// thousandths); for a part of it that the display holds whole, the same vortices as its displayed
// samples hold, placed at full precision.
TEST(RenderVortices, TheSavedPictureMarksTheListedVortices) {
  const std::string python = PythonWith("numpy");
  if (python.empty()) GTEST_SKIP() << "no Python with NumPy";
  ScratchDir dir;
  std::ofstream(dir.File("speckle.py")) << kSpeckleScript;
  ASSERT_EQ(RunShell(python + " " + Quoted(dir.File("speckle.py")) + " " + Quoted(dir.Path())), 0);

  for (const char* input : {"f.npy", "part.npy"}) {
    SCOPED_TRACE(input);
    const Outcome o = Render(dir, {dir.File(input), "--mark-vortices", "-o", dir.File("m.bmp"),
                                   "--vortices", dir.File("v.csv")});
    ASSERT_EQ(o.status, 0) << o.err;
    const Bytes saved = ReadFileBytes(dir.File("m.bmp"));
    std::vector<Vortex> listed;
    for (const Row& r : CsvRows(ReadText(dir.File("v.csv"))))
      listed.push_back({r.x, r.y, r.charge});

    RecordingHost host;
    Viewer viewer(&host);
    ASSERT_TRUE(viewer.Start(dir.File(input), UnknownContent::kTables)) << viewer.LastError();
    const std::vector<Vortex> ofDisplay = viewer.FieldVortices();
    const int pixels = (viewer.Store().lastCol + 1) * (viewer.Store().lastRow + 1);
    const int fromList = DifferingPixels(saved, MarkedPicture(viewer, listed));
    const int fromDisplay = DifferingPixels(saved, MarkedPicture(viewer, ofDisplay));
    // The CSV's thousandths move a ring's pixels here and there, not whole rings.
    EXPECT_LT(fromList, pixels / 200);
    if (std::string(input) == "f.npy") {
      // The displayed samples, one in four each way, hold other vortices altogether.
      EXPECT_GT(fromDisplay, pixels / 10);
      continue;
    }
    // Held whole: the same vortices as the display's own, where full precision places them.
    ASSERT_EQ(viewer.FieldScaleX(), 1.0f);
    ASSERT_EQ(listed.size(), ofDisplay.size());
    double farthest = 0.0;
    for (const Vortex& v : listed) {
      double nearest = 1e9;
      for (const Vortex& d : ofDisplay)
        if (d.charge == v.charge) nearest = std::min(nearest, std::hypot(d.x - v.x, d.y - v.y));
      farthest = std::max(farthest, nearest);
    }
    EXPECT_LT(farthest, 0.25);
  }
}

}  // namespace
}  // namespace orvanel::test
