#include "analysis/Vortices.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <iterator>
#include <limits>
#include <mutex>
#include <numbers>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

// The passes over whole rows run on vectors where there are some.
#include "model/Viewport.h"
#include "platform/VectorClones.h"
// Vortices are placed eight at a time where the processor has AVX-512, with the operations of
// one at a time, in the same order: the same places bit for bit.
#include "platform/Avx512.h"

namespace orvanel {

namespace {

// An edge within this of a half turn beyond the drift of its neighbours crosses a line of zeros.
// Along a Laguerre-Gauss ring the residue is the change of the drift from one sample to the
// next, a few hundredths of a radian; in a speckle field so small a residue on two edges of one
// cell is rare. A map's phases are rounded to steps of pi / 120, which the map's tolerance
// allows for.
constexpr double kHalfTurnTolerance = 0.05;
constexpr double kMapHalfTurnTolerance = 2.5 * std::numbers::pi / 120.0;
// Only edges at least this close to a half turn are looked at more closely: the drift along the
// rings of the beams that Orvanel makes stays below half a radian per sample.
constexpr double kHalfTurnCandidate = 0.65;
// A core of net charge Q counts as one vortex when its parts lie within |Q| / pi + kCoreMargin
// of their centre: inside |Q| / pi the phase around it changes by more than half a turn from
// one sample to the next; the margin allows for the centre being estimated from the parts and for
// the pieces of a core off the grid's symmetry.
constexpr double kCoreMargin = 0.25;
// No core is looked for wider than this (a charge of about 50).
constexpr double kCoreReach = 16.0;

// Components beyond this range are scaled (by a power of two, which keeps the phase exactly)
// before products of two of them are formed.
const double kSafeSmall = std::ldexp(1.0, -500);
const double kSafeLarge = std::ldexp(1.0, 500);

double CoreRadius(long long charge) {
  return double(std::llabs(charge)) / std::numbers::pi + kCoreMargin;
}

VortexThreshold Normalised(const VortexThreshold& threshold) {
  VortexThreshold t = threshold;
  if (!(t.minAmplitude >= 0.0)) t.minAmplitude = 0.0;
  t.minAmplitude = std::min(t.minAmplitude, 1.0);
  t.window = std::clamp(t.window, 1, kMaxVortexWindow);
  if (t.window % 2 == 0) ++t.window;
  return t;
}

// The direction from sample p to sample q as the complex number q * conj(p), up to a positive
// factor: dot its real part, cross its imaginary part.
struct EdgeVector {
  double dot = 0.0;
  double cross = 0.0;
};

// An edge's byte: bits 0-1 the turns by which it crosses the phase 0, plus 1 (so that the words
// of a cell's sides add up without signs getting in the way); bit 2 set when it comes near a
// half turn and is looked at more closely.
constexpr std::uint32_t kWrapBits = 3;
constexpr std::uint32_t kNearBit = 4;

// For the edges from a[i] to b[i], n of them, each an (re, im) pair of doubles: the turns by
// which it crosses the positive real axis of the complex plane (upwards +1, downwards -1), which
// summed around a cell give the winding of its values (a segment through 0 crosses nothing; for
// samples of single precision the sign of the cross product is exact).
ORVANEL_VECTOR_CLONES void ComplexEdgeWords(const double* a, const double* b, std::int64_t n,
                                            double slope, std::uint8_t* words) {
  for (std::int64_t i = 0; i < n; ++i) {
    const double ar = a[2 * i];
    const double ai = a[2 * i + 1];
    const double br = b[2 * i];
    const double bi = b[2 * i + 1];
    const double dot = ar * br + ai * bi;
    const double cross = ar * bi - ai * br;
    const std::uint32_t up = (ai <= 0.0) & (bi > 0.0) & (cross > 0.0);
    const std::uint32_t down = (ai > 0.0) & (bi <= 0.0) & (cross < 0.0);
    // An edge to a sample without phase counts as near too: such samples break lines of zeros
    // in a map, and the cells around them carry the line on.
    const std::uint32_t near =
        ((dot < 0.0) & (std::fabs(cross) < -dot * slope)) | ((dot == 0.0) & (cross == 0.0));
    words[i] = std::uint8_t((1u + up - down) | (near * kNearBit));
  }
}

// Whether every one of n (re, im) pairs has its larger component within [small, large]: no
// sample that carries no phase (0, NaN, infinite) and none to scale.
ORVANEL_VECTOR_CLONES bool AllSafe(const double* pairs, std::int64_t n, double small,
                                   double large) {
  std::uint32_t unsafe = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const double larger = std::max(std::fabs(pairs[2 * i]), std::fabs(pairs[2 * i + 1]));
    unsafe |= !((larger >= small) & (larger <= large));
  }
  return unsafe == 0;
}

// The charges of a cell row from the words of its sides: down the left side, along the bottom,
// up the right side, back along the top (counter-clockwise on screen); and how many of its sides
// come near a half turn.
ORVANEL_VECTOR_CLONES void CellCharges(const std::uint8_t* down, const std::uint8_t* top,
                                       const std::uint8_t* bottom, std::int64_t n,
                                       std::int8_t* charge, std::uint8_t* nearSides) {
  for (std::int64_t i = 0; i < n; ++i) {
    charge[i] = std::int8_t(int(down[i] & kWrapBits) + int(bottom[i] & kWrapBits) -
                            int(down[i + 1] & kWrapBits) - int(top[i] & kWrapBits));
    nearSides[i] = std::uint8_t(((down[i] & kNearBit) + (down[i + 1] & kNearBit) +
                                 (top[i] & kNearBit) + (bottom[i] & kNearBit)) /
                                kNearBit);
  }
}

// The map's counterparts, on (amplitude, phase step) byte pairs: the words of the edges from a[i]
// to b[i], each step taken as the nearest one ([-120, 120)), and nearSteps the nearest a half
// turn is looked at from.
ORVANEL_VECTOR_CLONES void MapEdgeWords(const std::uint8_t* a, const std::uint8_t* b,
                                        std::int64_t n, int nearSteps, std::uint8_t* words) {
  for (std::int64_t i = 0; i < n; ++i) {
    const int p = a[2 * i + 1];
    int d = b[2 * i + 1] - p;
    d += kPhaseSteps * ((d < -kPhaseSteps / 2) - (d >= kPhaseSteps / 2));
    const int reached = p + d;
    const std::uint32_t wrap = 1u + (reached >= kPhaseSteps) - (reached < 0);
    const std::uint32_t close =
        (a[2 * i] == 0) | (b[2 * i] == 0) | (d > nearSteps) | (d < -nearSteps);
    words[i] = std::uint8_t(wrap | (close * kNearBit));
  }
}

// Phase bytes 240..255 count one turn lower. Returns whether some amplitude is 0.
ORVANEL_VECTOR_CLONES bool MapTake(const std::uint8_t* in, std::int64_t n, std::uint8_t* out) {
  std::uint32_t dark = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const std::uint32_t amplitude = in[2 * i];
    const std::uint32_t phase = in[2 * i + 1];
    out[2 * i] = std::uint8_t(amplitude);
    out[2 * i + 1] = std::uint8_t(phase - kPhaseSteps * std::uint32_t(phase >= kPhaseSteps));
    dark |= std::uint32_t(amplitude == 0);
  }
  return dark != 0;
}

// Complex samples are held scaled into the safe range (mostly as they are), with the power of two
// they were scaled by beside them.
struct ComplexPolicy {
  using Input = std::complex<double>;
  using Sample = std::complex<double>;
  static constexpr double kTolerance = kHalfTurnTolerance;

  // Returns whether some sample of the row carries no phase (0, or not finite). in may be out.
  static bool TakeRow(const Input* in, std::int64_t n, Sample* out, std::int16_t* exponent) {
    std::fill(exponent, exponent + n, std::int16_t(0));
    if (AllSafe(reinterpret_cast<const double*>(in), n, kSafeSmall, kSafeLarge)) {
      if (in != out) std::copy(in, in + n, out);
      return false;
    }
    bool dark = false;
    for (std::int64_t i = 0; i < n; ++i) {
      const std::complex<double> z = in[i];
      const double larger = std::max(std::abs(z.real()), std::abs(z.imag()));
      if (larger >= kSafeSmall && larger <= kSafeLarge) {
        out[i] = z;
        continue;
      }
      if (!std::isfinite(z.real()) || !std::isfinite(z.imag()) || larger == 0.0) {
        out[i] = 0.0;
        dark = true;
        continue;
      }
      const int e = std::ilogb(larger);
      out[i] = {std::ldexp(z.real(), -e), std::ldexp(z.imag(), -e)};
      exponent[i] = std::int16_t(e);
    }
    return dark;
  }
  static bool HasPhase(const Sample& s) { return s.real() != 0.0 || s.imag() != 0.0; }
  static EdgeVector Edge(const Sample& p, const Sample& q) {
    return {p.real() * q.real() + p.imag() * q.imag(), p.real() * q.imag() - p.imag() * q.real()};
  }
  static void Edges(const Sample* a, const Sample* b, std::int64_t n, std::uint8_t* words) {
    static const double kSlope = std::tan(kHalfTurnCandidate);
    ComplexEdgeWords(reinterpret_cast<const double*>(a), reinterpret_cast<const double*>(b), n,
                     kSlope, words);
  }
  static std::complex<double> Value(const Sample& s, int exponent) {
    return exponent == 0 ? s
                         : std::complex<double>(std::ldexp(s.real(), exponent),
                                                std::ldexp(s.imag(), exponent));
  }
  static double Amplitude(const Sample& s, int exponent) {
    return std::ldexp(std::abs(s), exponent);
  }
};

// Map samples: amplitude byte and phase in steps of pi / 120.
struct MapSample {
  std::uint8_t amplitude;
  std::uint8_t phase;  // 0..239
};

struct UnitSteps {
  std::array<std::complex<double>, kPhaseSteps> unit{};
  UnitSteps() {
    // Opposite steps are exact negatives of each other, so that half turns are exact.
    for (int k = 0; k < kPhaseSteps / 2; ++k) {
      unit[std::size_t(k)] = std::polar(1.0, k * std::numbers::pi / (kPhaseSteps / 2));
      unit[std::size_t(k + kPhaseSteps / 2)] = -unit[std::size_t(k)];
    }
  }
};
const UnitSteps& Units() {
  static const UnitSteps units;
  return units;
}

struct MapPolicy {
  using Input = ApSample;
  using Sample = MapSample;
  static constexpr double kTolerance = kMapHalfTurnTolerance;

  static bool TakeRow(const Input* in, std::int64_t n, Sample* out, std::int16_t* exponent) {
    static_assert(sizeof(Input) == 2 && sizeof(Sample) == 2);
    std::fill(exponent, exponent + n, std::int16_t(0));
    return MapTake(reinterpret_cast<const std::uint8_t*>(in), n,
                   reinterpret_cast<std::uint8_t*>(out));
  }
  static bool HasPhase(const Sample& s) { return s.amplitude != 0; }
  static int Steps(const Sample& p, const Sample& q) {
    int d = q.phase - p.phase;
    if (d >= kPhaseSteps / 2) d -= kPhaseSteps;
    if (d < -kPhaseSteps / 2) d += kPhaseSteps;
    return d;  // -120..119
  }
  static EdgeVector Edge(const Sample& p, const Sample& q) {
    if (!HasPhase(p) || !HasPhase(q)) return {};
    const std::complex<double> u =
        Units().unit[std::size_t((Steps(p, q) + kPhaseSteps) % kPhaseSteps)];
    return {u.real(), u.imag()};
  }
  // The turns by which the step from p to q, taken as the nearest one ([-120, 120)), passes
  // the phase 0 upwards (+1) or downwards (-1).
  static void Edges(const Sample* a, const Sample* b, std::int64_t n, std::uint8_t* words) {
    constexpr double kStepsPerRadian = (kPhaseSteps / 2) / std::numbers::pi;
    constexpr int kNear = int((kPhaseSteps / 2) - kHalfTurnCandidate * kStepsPerRadian);
    MapEdgeWords(reinterpret_cast<const std::uint8_t*>(a), reinterpret_cast<const std::uint8_t*>(b),
                 n, kNear, words);
  }
  static std::complex<double> Value(const Sample& s, int /*exponent*/) {
    return double(s.amplitude) * Units().unit[s.phase];
  }
  static double Amplitude(const Sample& s, int /*exponent*/) { return s.amplitude; }
};

// A vortex of a cell, of a group of cells, or of a core, before the cores are gathered.
struct Piece {
  double x;  // from the planes over its cell(s): where the cores are looked for
  double y;
  long long charge;
  float strength;  // brightest corner / brightest sample around; 1 when not judged
  float reach;     // how far from (x, y) its cells lie
  bool grouped;    // more than a single cell
  bool seed;       // a part of the same sign lies close by: a core may begin here
  double placeX;   // where a single cell's vortex is given: the zero of the fitted quadratics
  double placeY;
};

// Cells joined into a group, while the rows are read: a union-find forest of the groups that the
// last finished cell row touches, rebuilt row by row so that it never outgrows a row.
struct Group {
  int parent;
  bool open;  // reaches the edge of the field: its charge is not known
  long long charge;
  double sumX;  // charge-weighted
  double sumY;
  float strength;
  int cells;  // charged cells
  float minX, maxX, minY, maxY;
};

}  // namespace

// The samples around a core of charge Q whose place is fitted: those within radius of its first
// place, in the rows and columns of the patch read for it, which lies in the search's patch at
// patchAt.
struct CoreWindow {
  std::size_t index = 0;  // of the core's vortex in the others
  long long charge = 0;
  double radius = 0.0;
  std::int64_t firstRow = 0;
  std::int64_t lastRow = 0;
  std::int64_t firstCol = 0;
  std::int64_t lastCol = 0;
  std::size_t patchAt = 0;
  bool read = true;  // false when a row of it could not be read again
  std::size_t Cols() const { return std::size_t(lastCol - firstCol + 1); }
  std::size_t Size() const { return Cols() * std::size_t(lastRow - firstRow + 1); }
};

struct VortexSearchMemory {
  // Rings of the last few rows, row r in slot r % depth.
  std::vector<std::complex<double>> complexRows;
  std::vector<MapSample> mapRows;
  std::vector<std::int16_t> exponents;
  std::vector<std::uint8_t> darkRows;     // whether a row holds a sample without phase
  std::vector<std::uint8_t> wordsAcross;  // sample row r: the edge from column i to i + 1
  std::vector<std::uint8_t> wordsDown;    // sample row r: the edge from row r to r + 1, column i
  std::vector<std::uint8_t> halfAcross;   // edges across a line of zeros
  std::vector<std::uint8_t> halfDown;
  std::vector<std::int8_t> charges;     // cell row c: the cell between columns i and i + 1
  std::vector<std::uint8_t> halfCount;  // cell row c: its edges across a line of zeros
  std::vector<std::uint8_t> nearSides;  // cell row c: its edges near a half turn
  std::vector<std::uint8_t> anyHalf;    // per sample row: bit 0 across, bit 1 down
  std::vector<std::uint8_t> used;
  std::vector<float> rowMax;  // sample row r: the largest amplitude around each cell column
  std::vector<float> amplitudes;
  std::vector<int> deque;
  std::vector<std::complex<double>> complexInput;
  std::vector<ApSample> mapInput;
  std::vector<Group> groups;
  std::vector<Group> carried;
  std::vector<int> previousLabel;
  std::vector<int> label;
  // The cells labelled in label and previousLabel (every other entry is -1), in order.
  std::vector<std::int64_t> labelled;
  std::vector<std::int64_t> previousLabelled;
  std::vector<std::int64_t> chained;
  std::vector<int> rootIndex;
  std::vector<Piece> cells;           // single cells, in order of cell row, then x
  std::vector<std::size_t> rowStart;  // where each cell row's cells begin in cells
  std::vector<Piece> groupPieces;
  std::vector<Vortex> others;  // the vortices of groups and cores
  std::vector<double> patch;   // powers of the amplitude around the cores
  std::vector<CoreWindow> coreWindows;
  std::vector<std::uint32_t> buckets;
  std::vector<std::uint32_t> lowerBuckets;  // the same, for the rows listed on a second thread
  // The lower band's, where a large field is searched in two bands at once.
  std::unique_ptr<VortexSearchMemory> lower;
};

namespace {

int Root(std::vector<Group>& groups, int g) {
  while (groups[std::size_t(g)].parent != g) {
    Group& node = groups[std::size_t(g)];
    node.parent = groups[std::size_t(node.parent)].parent;
    g = node.parent;
  }
  return g;
}

void Join(std::vector<Group>& groups, int a, int b) {
  a = Root(groups, a);
  b = Root(groups, b);
  if (a == b) return;
  if (a > b) std::swap(a, b);
  Group& keep = groups[std::size_t(a)];
  const Group& gone = groups[std::size_t(b)];
  keep.open = keep.open || gone.open;
  keep.charge += gone.charge;
  keep.sumX += gone.sumX;
  keep.sumY += gone.sumY;
  keep.strength = std::max(keep.strength, gone.strength);
  keep.cells += gone.cells;
  keep.minX = std::min(keep.minX, gone.minX);
  keep.maxX = std::max(keep.maxX, gone.maxX);
  keep.minY = std::min(keep.minY, gone.minY);
  keep.maxY = std::max(keep.maxY, gone.maxY);
  groups[std::size_t(b)].parent = a;
}

Group NewGroup(int index) {
  return {index,
          false,
          0,
          0.0,
          0.0,
          0.0f,
          0,
          std::numeric_limits<float>::max(),
          std::numeric_limits<float>::lowest(),
          std::numeric_limits<float>::max(),
          std::numeric_limits<float>::lowest()};
}

// The zero of the least-squares planes of Re and Im over a cell's corners, as offsets from its
// top-left corner, kept inside the cell (its centre when the planes do not cross).
std::pair<double, double> CellZero(std::complex<double> tl, std::complex<double> tr,
                                   std::complex<double> bl, std::complex<double> br) {
  // Scaled to the largest component, so that the products stay in range for the faintest and
  // brightest fields.
  const double larger = std::max({std::abs(tl.real()), std::abs(tl.imag()), std::abs(tr.real()),
                                  std::abs(tr.imag()), std::abs(bl.real()), std::abs(bl.imag()),
                                  std::abs(br.real()), std::abs(br.imag())});
  if (larger > 0.0 && std::isfinite(larger)) {
    const double s = 1.0 / larger;
    tl *= s;
    tr *= s;
    bl *= s;
    br *= s;
  }
  const std::complex<double> b = ((tr + br) - (tl + bl)) * 0.5;
  const std::complex<double> c = ((bl + br) - (tl + tr)) * 0.5;
  const std::complex<double> a = (tl + tr + bl + br) * 0.25 - b * 0.5 - c * 0.5;
  const double det = b.real() * c.imag() - b.imag() * c.real();
  double u = -(a.real() * c.imag() - a.imag() * c.real()) / det;
  double v = -(b.real() * a.imag() - b.imag() * a.real()) / det;
  if (!std::isfinite(u) || !std::isfinite(v)) return {0.5, 0.5};
  return {std::clamp(u, 0.0, 1.0), std::clamp(v, 0.0, 1.0)};
}

// The sliding maximum of count values over the windows [i - reach, i + 1 + reach] (cut to the
// values), for i = 0..count - 2: the largest amplitude around each cell column of a row.
void CellColumnMax(const float* values, int count, int reach, float* out, std::vector<int>& deque) {
  deque.resize(std::size_t(count));
  int head = 0;
  int tail = 0;
  int next = 0;
  for (int i = 0; i + 1 < count; ++i) {
    const int last = std::min(count - 1, i + 1 + reach);
    for (; next <= last; ++next) {
      while (tail > head && values[deque[std::size_t(tail - 1)]] <= values[next]) --tail;
      deque[std::size_t(tail++)] = next;
    }
    while (deque[std::size_t(head)] < i - reach) ++head;
    out[i] = values[deque[std::size_t(head)]];
  }
}

// Solves the 4 x 4 system m x = r by elimination with partial pivoting; false when singular.
bool Solve4(std::array<std::array<double, 5>, 4> m, std::array<double, 4>* x) {
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int row = col + 1; row < 4; ++row)
      if (std::abs(m[std::size_t(row)][std::size_t(col)]) >
          std::abs(m[std::size_t(pivot)][std::size_t(col)]))
        pivot = row;
    if (!(std::abs(m[std::size_t(pivot)][std::size_t(col)]) > 0.0)) return false;
    std::swap(m[std::size_t(col)], m[std::size_t(pivot)]);
    for (int row = col + 1; row < 4; ++row) {
      const double f =
          m[std::size_t(row)][std::size_t(col)] / m[std::size_t(col)][std::size_t(col)];
      for (int k = col; k < 5; ++k)
        m[std::size_t(row)][std::size_t(k)] -= f * m[std::size_t(col)][std::size_t(k)];
    }
  }
  for (int row = 3; row >= 0; --row) {
    double v = m[std::size_t(row)][4];
    for (int k = row + 1; k < 4; ++k)
      v -= m[std::size_t(row)][std::size_t(k)] * (*x)[std::size_t(k)];
    (*x)[std::size_t(row)] = v / m[std::size_t(row)][std::size_t(row)];
  }
  return std::isfinite((*x)[0]) && std::isfinite((*x)[1]) && std::isfinite((*x)[2]);
}

// A single cell's vortex to be placed, with the samples around its cell: up to 4 x 4, from one
// before its top-left corner to two after, cut to the field.
struct ZeroJob {
  std::size_t cell;  // in VortexSearchMemory::cells
  std::int64_t col;  // the cell's top-left sample
  std::int64_t row;
  int cornerX;  // where that sample is in the patch: 0 or 1
  int cornerY;
  double re[4][4];  // [row][column]
  double im[4][4];
  // What the placer finds: the zero of the planes over the cell and the place of the vortex.
  double x;
  double y;
  double placeX;
  double placeY;
};

// The samples fitted, in one direction: the first (from the cell's corner), how many, and their
// centre (from the corner).
struct FitAxis {
  int first;
  int count;
  double centre;
};

// The zero of the quadratics that best fit Re and Im over kCountX x kCountY samples of a cell's
// patch, from (firstX, firstY) of it, found by Newton's method from the planes' zero (u, v); as
// offsets from the cell's top-left corner. Planes over a cell are off by a tenth of a sample
// where other vortices lie a few samples away; the quadratics take their bending in. (u, v) is
// kept when the zero does not settle in the cell.
template <int kCountX, int kCountY>
std::pair<double, double> PlaceZeroOf(const ZeroJob& job, int firstX, int firstY, double centreX,
                                      double centreY, double u, double v) {
  double re[kCountY][kCountX];
  double im[kCountY][kCountX];
  double larger = 0.0;
  for (int dy = 0; dy < kCountY; ++dy)
    for (int dx = 0; dx < kCountX; ++dx) {
      re[dy][dx] = job.re[firstY + dy][firstX + dx];
      im[dy][dx] = job.im[firstY + dy][firstX + dx];
      larger = std::max({larger, std::abs(re[dy][dx]), std::abs(im[dy][dx])});
    }
  if (!(larger > 0.0) || !std::isfinite(larger)) return {u, v};
  const double scale = 1.0 / larger;
  // On such a grid, with x and y from its centre, 1, x, y, x^2 - mx, x y and y^2 - my (mx, my
  // the means of x^2 and y^2) are orthogonal: each coefficient is a projection, here summed
  // along the rows first.
  const double halfX = (kCountX - 1) / 2.0;
  const double halfY = (kCountY - 1) / 2.0;
  const double meanX2 = kCountX == 3 ? 2.0 / 3.0 : 1.25;
  const double meanY2 = kCountY == 3 ? 2.0 / 3.0 : 1.25;
  // Per part (0 Re, 1 Im): sums of f, x f, y f, (x^2 - mx) f, x y f, (y^2 - my) f.
  double sums[2][6] = {};
  for (int dy = 0; dy < kCountY; ++dy) {
    const double y = dy - halfY;
    const double qy = y * y - meanY2;
    for (int part = 0; part < 2; ++part) {
      const double* f = part == 0 ? re[dy] : im[dy];
      double s0 = 0.0, sx = 0.0, sq = 0.0;
      for (int dx = 0; dx < kCountX; ++dx) {
        const double x = dx - halfX;
        s0 += f[dx];
        sx += x * f[dx];
        sq += (x * x - meanX2) * f[dx];
      }
      double* out = sums[part];
      out[0] += s0;
      out[1] += sx;
      out[2] += y * s0;
      out[3] += sq;
      out[4] += y * sx;
      out[5] += qy * s0;
    }
  }
  // The sums of the squares of the basis functions (1, x, y, x^2 - mx, x y, y^2 - my) over 3 or
  // 4 samples each way: x^2 sums to 2 or 5 along a line, (x^2 - mx)^2 to 2/3 or 4.
  struct Norms {
    double weight[6];
  };
  static const std::array<std::array<Norms, 2>, 2> kNorms = [] {
    std::array<std::array<Norms, 2>, 2> n{};
    for (int wide = 0; wide < 2; ++wide)
      for (int tall = 0; tall < 2; ++tall) {
        const double countX = wide ? 4.0 : 3.0;
        const double countY = tall ? 4.0 : 3.0;
        const double x2 = wide ? 5.0 : 2.0;
        const double y2 = tall ? 5.0 : 2.0;
        const double qx = wide ? 4.0 : 2.0 / 3.0;
        const double qy = tall ? 4.0 : 2.0 / 3.0;
        const double sums[6] = {countX * countY, x2 * countY, y2 * countX,
                                qx * countY,     x2 * y2,     qy * countX};
        for (int k = 0; k < 6; ++k)
          n[std::size_t(wide)][std::size_t(tall)].weight[k] = 1.0 / sums[k];
      }
    return n;
  }();
  const Norms& norms = kNorms[kCountX == 4][std::size_t(kCountY == 4)];
  double cr[6];
  double ci[6];
  for (int k = 0; k < 6; ++k) {
    const double weight = scale * norms.weight[k];
    cr[k] = sums[0][k] * weight;
    ci[k] = sums[1][k] * weight;
  }
  // From the window's centre; the quadratics converge in a few steps from the planes' zero.
  double x = u - centreX;
  double y = v - centreY;
  for (int iteration = 0; iteration < 5; ++iteration) {
    const double qx = x * x - meanX2;
    const double qy = y * y - meanY2;
    const double fr = cr[0] + cr[1] * x + cr[2] * y + cr[3] * qx + cr[4] * x * y + cr[5] * qy;
    const double fi = ci[0] + ci[1] * x + ci[2] * y + ci[3] * qx + ci[4] * x * y + ci[5] * qy;
    const double rx = cr[1] + 2.0 * cr[3] * x + cr[4] * y;
    const double ix = ci[1] + 2.0 * ci[3] * x + ci[4] * y;
    const double ry = cr[2] + 2.0 * cr[5] * y + cr[4] * x;
    const double iy = ci[2] + 2.0 * ci[5] * y + ci[4] * x;
    // Newton's step: the real 2 x 2 system [[rx ry] [ix iy]] step = (fr, fi).
    const double det = rx * iy - ix * ry;
    if (!(std::abs(det) > 0.0)) return {u, v};
    const double inverse = 1.0 / det;
    const double stepX = (fr * iy - fi * ry) * inverse;
    const double stepY = (rx * fi - ix * fr) * inverse;
    x -= stepX;
    y -= stepY;
    if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 2.0 || std::abs(y) > 2.0)
      return {u, v};
    // Newton's steps shrink quadratically: once this small, the next would not show in a
    // thousandth of a sample.
    if (std::abs(stepX) + std::abs(stepY) < 1e-4) break;
  }
  const double refinedU = x + centreX;
  const double refinedV = y + centreY;
  // A zero that settles well outside the cell belongs to another cell's vortex.
  constexpr double kSlack = 0.25;
  if (refinedU < -kSlack || refinedU > 1.0 + kSlack || refinedV < -kSlack ||
      refinedV > 1.0 + kSlack)
    return {u, v};
  return {std::clamp(refinedU, 0.0, 1.0), std::clamp(refinedV, 0.0, 1.0)};
}

// The samples fitted around a cell, in one direction: the 4 around it where the planes' zero t
// lies near its middle, else the 3 around the nearer sample, so that the zero lies near the
// middle of the samples fitted. cell: the cell's first sample; samples: the field's.
FitAxis AxisOfFit(std::int64_t cell, double t, std::int64_t samples) {
  if (t >= 0.25 && t <= 0.75 && cell >= 1 && cell + 2 < samples) return {-1, 4, 0.5};
  const std::int64_t nearest = std::clamp<std::int64_t>(cell + (t >= 0.5), 1, samples - 2);
  return {int(nearest - 1 - cell), 3, double(nearest - cell)};
}

// How a single cell's vortex is refined: the samples of its patch fitted and the planes' zero.
struct CellFit {
  bool fits;   // false in a field too small for the quadratics: the planes' zero stands
  int firstX;  // the first sample fitted in the patch
  int firstY;
  FitAxis ax;
  FitAxis ay;
  double u;  // the planes' zero, from the cell's top-left corner
  double v;
};

// The zero (u, v) of the planes over a cell's corners, into the job, and how it is to be
// refined.
CellFit StartPlacing(ZeroJob& job, std::int64_t width, std::int64_t height, double u, double v) {
  const int ox = job.cornerX;
  const int oy = job.cornerY;
  job.x = double(job.col) + u;
  job.y = double(job.row) + v;
  job.placeX = job.x;
  job.placeY = job.y;
  if (width < 3 || height < 3) return {false, 0, 0, {}, {}, u, v};
  const FitAxis ax = AxisOfFit(job.col, u, width);
  const FitAxis ay = AxisOfFit(job.row, v, height);
  return {true, ox + ax.first, oy + ay.first, ax, ay, u, v};
}

CellFit StartPlacing(ZeroJob& job, std::int64_t width, std::int64_t height) {
  const int ox = job.cornerX;
  const int oy = job.cornerY;
  const auto [u, v] = CellZero(
      {job.re[oy][ox], job.im[oy][ox]}, {job.re[oy][ox + 1], job.im[oy][ox + 1]},
      {job.re[oy + 1][ox], job.im[oy + 1][ox]}, {job.re[oy + 1][ox + 1], job.im[oy + 1][ox + 1]});
  return StartPlacing(job, width, height, u, v);
}

// The kind of fit: 4 or 3 samples across (2, 0), 4 or 3 down (1, 0).
int KindOf(const CellFit& fit) { return (fit.ax.count == 4 ? 2 : 0) + (fit.ay.count == 4 ? 1 : 0); }

void FinishPlacing(ZeroJob& job, std::pair<double, double> place) {
  job.placeX = double(job.col) + place.first;
  job.placeY = double(job.row) + place.second;
}

// A single cell's vortex: the zero of the planes over its corners, refined by the quadratics
// over the samples around (kept at the planes' zero in a field too small for them).
void PlaceCell(ZeroJob& job, std::int64_t width, std::int64_t height) {
  const CellFit fit = StartPlacing(job, width, height);
  if (!fit.fits) return;
  const int fx = fit.firstX;
  const int fy = fit.firstY;
  const double cx = fit.ax.centre;
  const double cy = fit.ay.centre;
  switch (KindOf(fit)) {
    case 3:
      FinishPlacing(job, PlaceZeroOf<4, 4>(job, fx, fy, cx, cy, fit.u, fit.v));
      break;
    case 2:
      FinishPlacing(job, PlaceZeroOf<4, 3>(job, fx, fy, cx, cy, fit.u, fit.v));
      break;
    case 1:
      FinishPlacing(job, PlaceZeroOf<3, 4>(job, fx, fy, cx, cy, fit.u, fit.v));
      break;
    default:
      FinishPlacing(job, PlaceZeroOf<3, 3>(job, fx, fy, cx, cy, fit.u, fit.v));
  }
}

#if ORVANEL_AVX512_KERNELS

// The lanes' values, one per lane.
ORVANEL_AVX512 inline __m512d Lanes(const double* values) { return _mm512_loadu_pd(values); }
ORVANEL_AVX512 inline __m512d Broadcast(double v) { return _mm512_set1_pd(v); }
// std::max(a, b) lane by lane: b where a < b (never where either is NaN), else a.
ORVANEL_AVX512 inline __m512d Larger(__m512d a, __m512d b) {
  return _mm512_mask_mov_pd(a, _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ), b);
}
// The lanes where |v| is finite.
ORVANEL_AVX512 inline __mmask8 Finite(__m512d v) {
  return _mm512_cmp_pd_mask(_mm512_abs_pd(v), Broadcast(std::numeric_limits<double>::infinity()),
                            _CMP_LT_OQ);
}

// -v: the sign bit turned.
ORVANEL_AVX512 inline __m512d Negated(__m512d v) {
  return _mm512_castsi512_pd(_mm512_xor_si512(
      _mm512_castpd_si512(v), _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ull))));
}
// c0 + c1 x + c2 y + c3 qx + c4 x y + c5 qy, added in that order.
ORVANEL_AVX512 inline __m512d QuadraticAt(const __m512d* c, __m512d x, __m512d y, __m512d qx,
                                          __m512d qy) {
  __m512d f = _mm512_add_pd(c[0], _mm512_mul_pd(c[1], x));
  f = _mm512_add_pd(f, _mm512_mul_pd(c[2], y));
  f = _mm512_add_pd(f, _mm512_mul_pd(c[3], qx));
  f = _mm512_add_pd(f, _mm512_mul_pd(_mm512_mul_pd(c[4], x), y));
  return _mm512_add_pd(f, _mm512_mul_pd(c[5], qy));
}
// c + 2 square own + cross other: a quadratic's slope along own.
ORVANEL_AVX512 inline __m512d SlopeAt(__m512d c, __m512d square, __m512d cross, __m512d own,
                                      __m512d other) {
  const __m512d s = _mm512_add_pd(c, _mm512_mul_pd(_mm512_mul_pd(Broadcast(2.0), square), own));
  return _mm512_add_pd(s, _mm512_mul_pd(cross, other));
}
// std::clamp(r, 0, 1): 0 where r < 0, 1 where 1 < r.
ORVANEL_AVX512 inline __m512d Clamp01(__m512d r) {
  const __m512d zero = _mm512_setzero_pd();
  const __m512d one = Broadcast(1.0);
  r = _mm512_mask_mov_pd(r, _mm512_cmp_pd_mask(r, zero, _CMP_LT_OQ), zero);
  return _mm512_mask_mov_pd(r, _mm512_cmp_pd_mask(one, r, _CMP_LT_OQ), one);
}

// PlaceZeroOf for eight cells at once, each lane the operations of one cell in the order
// PlaceZeroOf does them; a lane that PlaceZeroOf would leave (a return, the break) is left as
// it is. jobs[k] with its first samples (firstX, firstY), the centres and the planes' zero
// (u, v) of lane k; the places into (placeU, placeV).
template <int kCountX, int kCountY>
ORVANEL_AVX512 void PlaceZerosOfEight(const ZeroJob* const* jobs, const int* firstX,
                                      const int* firstY, const double* centreX,
                                      const double* centreY, const double* u, const double* v,
                                      double* placeU, double* placeV) {
  alignas(64) double re[kCountY][kCountX][8];
  alignas(64) double im[kCountY][kCountX][8];
  for (int k = 0; k < 8; ++k)
    for (int dy = 0; dy < kCountY; ++dy)
      for (int dx = 0; dx < kCountX; ++dx) {
        re[dy][dx][k] = jobs[k]->re[firstY[k] + dy][firstX[k] + dx];
        im[dy][dx][k] = jobs[k]->im[firstY[k] + dy][firstX[k] + dx];
      }
  const __m512d zero = _mm512_setzero_pd();
  __m512d larger = zero;
  for (int dy = 0; dy < kCountY; ++dy)
    for (int dx = 0; dx < kCountX; ++dx) {
      larger = Larger(larger, _mm512_abs_pd(_mm512_load_pd(re[dy][dx])));
      larger = Larger(larger, _mm512_abs_pd(_mm512_load_pd(im[dy][dx])));
    }
  const __m512d planeU = Lanes(u);
  const __m512d planeV = Lanes(v);
  // The lanes still being refined; the others keep the planes' zero.
  __mmask8 open = _mm512_cmp_pd_mask(larger, zero, _CMP_GT_OQ) & Finite(larger);
  const __m512d scale = _mm512_div_pd(Broadcast(1.0), larger);
  const double halfX = (kCountX - 1) / 2.0;
  const double halfY = (kCountY - 1) / 2.0;
  const double meanX2 = kCountX == 3 ? 2.0 / 3.0 : 1.25;
  const double meanY2 = kCountY == 3 ? 2.0 / 3.0 : 1.25;
  __m512d sums[2][6];
  for (int part = 0; part < 2; ++part)
    for (int k = 0; k < 6; ++k) sums[part][k] = zero;
  for (int dy = 0; dy < kCountY; ++dy) {
    const double y = dy - halfY;
    const double qy = y * y - meanY2;
    for (int part = 0; part < 2; ++part) {
      __m512d s0 = zero, sx = zero, sq = zero;
      for (int dx = 0; dx < kCountX; ++dx) {
        const double x = dx - halfX;
        const __m512d f = _mm512_load_pd(part == 0 ? re[dy][dx] : im[dy][dx]);
        s0 = _mm512_add_pd(s0, f);
        sx = _mm512_add_pd(sx, _mm512_mul_pd(Broadcast(x), f));
        sq = _mm512_add_pd(sq, _mm512_mul_pd(Broadcast(x * x - meanX2), f));
      }
      __m512d* out = sums[part];
      out[0] = _mm512_add_pd(out[0], s0);
      out[1] = _mm512_add_pd(out[1], sx);
      out[2] = _mm512_add_pd(out[2], _mm512_mul_pd(Broadcast(y), s0));
      out[3] = _mm512_add_pd(out[3], sq);
      out[4] = _mm512_add_pd(out[4], _mm512_mul_pd(Broadcast(y), sx));
      out[5] = _mm512_add_pd(out[5], _mm512_mul_pd(Broadcast(qy), s0));
    }
  }
  const double countX = kCountX;
  const double countY = kCountY;
  const double x2 = kCountX == 4 ? 5.0 : 2.0;
  const double y2 = kCountY == 4 ? 5.0 : 2.0;
  const double qx2 = kCountX == 4 ? 4.0 : 2.0 / 3.0;
  const double qy2 = kCountY == 4 ? 4.0 : 2.0 / 3.0;
  const double norms[6] = {1.0 / (countX * countY), 1.0 / (x2 * countY), 1.0 / (y2 * countX),
                           1.0 / (qx2 * countY),    1.0 / (x2 * y2),     1.0 / (qy2 * countX)};
  __m512d cr[6];
  __m512d ci[6];
  for (int k = 0; k < 6; ++k) {
    const __m512d weight = _mm512_mul_pd(scale, Broadcast(norms[k]));
    cr[k] = _mm512_mul_pd(sums[0][k], weight);
    ci[k] = _mm512_mul_pd(sums[1][k], weight);
  }
  const __m512d cx = Lanes(centreX);
  const __m512d cy = Lanes(centreY);
  __m512d x = _mm512_sub_pd(planeU, cx);
  __m512d y = _mm512_sub_pd(planeV, cy);
  const __m512d mx = Broadcast(meanX2);
  const __m512d my = Broadcast(meanY2);
  const __m512d two = Broadcast(2.0);
  // Lanes that settled (the break) keep their x and y; lanes that failed take the planes' zero.
  __mmask8 failed = __mmask8(~open);
  for (int iteration = 0; iteration < 5 && open != 0; ++iteration) {
    const __m512d qx = _mm512_sub_pd(_mm512_mul_pd(x, x), mx);
    const __m512d qy = _mm512_sub_pd(_mm512_mul_pd(y, y), my);
    const __m512d fr = QuadraticAt(cr, x, y, qx, qy);
    const __m512d fi = QuadraticAt(ci, x, y, qx, qy);
    // d/dx: c1 + 2 c3 x + c4 y; d/dy: c2 + 2 c5 y + c4 x.
    const __m512d rx = SlopeAt(cr[1], cr[3], cr[4], x, y);
    const __m512d ix = SlopeAt(ci[1], ci[3], ci[4], x, y);
    const __m512d ry = SlopeAt(cr[2], cr[5], cr[4], y, x);
    const __m512d iy = SlopeAt(ci[2], ci[5], ci[4], y, x);
    const __m512d det = _mm512_sub_pd(_mm512_mul_pd(rx, iy), _mm512_mul_pd(ix, ry));
    const __mmask8 flat =
        __mmask8(open & ~_mm512_cmp_pd_mask(_mm512_abs_pd(det), zero, _CMP_GT_OQ));
    failed |= flat;
    open &= __mmask8(~flat);
    const __m512d inverse = _mm512_div_pd(Broadcast(1.0), det);
    const __m512d stepX =
        _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(fr, iy), _mm512_mul_pd(fi, ry)), inverse);
    const __m512d stepY =
        _mm512_mul_pd(_mm512_sub_pd(_mm512_mul_pd(rx, fi), _mm512_mul_pd(ix, fr)), inverse);
    x = _mm512_mask_sub_pd(x, open, x, stepX);
    y = _mm512_mask_sub_pd(y, open, y, stepY);
    const __mmask8 inside = Finite(x) & Finite(y) &
                            _mm512_cmp_pd_mask(_mm512_abs_pd(x), two, _CMP_LE_OQ) &
                            _mm512_cmp_pd_mask(_mm512_abs_pd(y), two, _CMP_LE_OQ);
    const __mmask8 lost = __mmask8(open & ~inside);
    failed |= lost;
    open &= __mmask8(~lost);
    const __mmask8 settled = _mm512_cmp_pd_mask(
        _mm512_add_pd(_mm512_abs_pd(stepX), _mm512_abs_pd(stepY)), Broadcast(1e-4), _CMP_LT_OQ);
    open &= __mmask8(~settled);
  }
  const __m512d refinedU = _mm512_add_pd(x, cx);
  const __m512d refinedV = _mm512_add_pd(y, cy);
  // A zero that settles well outside the cell belongs to another cell's vortex.
  const __m512d low = Broadcast(-0.25);
  const __m512d high = Broadcast(1.25);
  const __mmask8 within = _mm512_cmp_pd_mask(refinedU, low, _CMP_GE_OQ) &
                          _mm512_cmp_pd_mask(refinedU, high, _CMP_LE_OQ) &
                          _mm512_cmp_pd_mask(refinedV, low, _CMP_GE_OQ) &
                          _mm512_cmp_pd_mask(refinedV, high, _CMP_LE_OQ);
  failed |= __mmask8(~within);
  _mm512_storeu_pd(placeU, _mm512_mask_mov_pd(Clamp01(refinedU), failed, planeU));
  _mm512_storeu_pd(placeV, _mm512_mask_mov_pd(Clamp01(refinedV), failed, planeV));
}

// CellZero of eight cells at once, lane by lane in the order CellZero takes its steps.
ORVANEL_AVX512 void CellZerosOfEight(const ZeroJob* jobs, double* u, double* v) {
  // Corners top-left, top-right, bottom-left, bottom-right; Re and Im of each.
  alignas(64) double corner[4][2][8];
  for (int k = 0; k < 8; ++k) {
    const ZeroJob& job = jobs[k];
    const int ox = job.cornerX;
    const int oy = job.cornerY;
    for (int c = 0; c < 4; ++c) {
      corner[c][0][k] = job.re[oy + c / 2][ox + c % 2];
      corner[c][1][k] = job.im[oy + c / 2][ox + c % 2];
    }
  }
  __m512d z[4][2];
  __m512d larger = _mm512_setzero_pd();
  for (int c = 0; c < 4; ++c)
    for (int part = 0; part < 2; ++part) {
      z[c][part] = _mm512_load_pd(corner[c][part]);
      // std::max of the list: the first of the largest, from tl's Re on; its first is taken as
      // it is, so a NaN there stays.
      const __m512d a = _mm512_abs_pd(z[c][part]);
      larger = c == 0 && part == 0 ? a : Larger(larger, a);
    }
  const __mmask8 scaled =
      _mm512_cmp_pd_mask(larger, _mm512_setzero_pd(), _CMP_GT_OQ) & Finite(larger);
  const __m512d s = _mm512_div_pd(Broadcast(1.0), larger);
  for (int c = 0; c < 4; ++c)
    for (int part = 0; part < 2; ++part)
      z[c][part] = _mm512_mask_mul_pd(z[c][part], scaled, z[c][part], s);
  const __m512d half = Broadcast(0.5);
  __m512d a[2], b[2], cc[2];
  for (int part = 0; part < 2; ++part) {
    const __m512d tl = z[0][part], tr = z[1][part], bl = z[2][part], br = z[3][part];
    b[part] = _mm512_mul_pd(_mm512_sub_pd(_mm512_add_pd(tr, br), _mm512_add_pd(tl, bl)), half);
    cc[part] = _mm512_mul_pd(_mm512_sub_pd(_mm512_add_pd(bl, br), _mm512_add_pd(tl, tr)), half);
    const __m512d sum = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(tl, tr), bl), br);
    a[part] = _mm512_sub_pd(
        _mm512_sub_pd(_mm512_mul_pd(sum, Broadcast(0.25)), _mm512_mul_pd(b[part], half)),
        _mm512_mul_pd(cc[part], half));
  }
  const __m512d det = _mm512_sub_pd(_mm512_mul_pd(b[0], cc[1]), _mm512_mul_pd(b[1], cc[0]));
  const __m512d zeroU = _mm512_div_pd(
      Negated(_mm512_sub_pd(_mm512_mul_pd(a[0], cc[1]), _mm512_mul_pd(a[1], cc[0]))), det);
  const __m512d zeroV = _mm512_div_pd(
      Negated(_mm512_sub_pd(_mm512_mul_pd(b[0], a[1]), _mm512_mul_pd(b[1], a[0]))), det);
  const __mmask8 found = Finite(zeroU) & Finite(zeroV);
  _mm512_storeu_pd(u, _mm512_mask_mov_pd(half, found, Clamp01(zeroU)));
  _mm512_storeu_pd(v, _mm512_mask_mov_pd(half, found, Clamp01(zeroV)));
}

// The cells of one kind of fit waiting for a full vector.
struct KindQueue {
  ZeroJob* jobs[8];
  int firstX[8], firstY[8];
  double centreX[8], centreY[8], u[8], v[8];
  int count = 0;
};

template <int kCountX, int kCountY>
void PlaceQueue(KindQueue& queue) {
  alignas(64) double placeU[8];
  alignas(64) double placeV[8];
  // A queue left short at the end of a batch: its free lanes repeat its first cell.
  for (int k = queue.count; k < 8; ++k) {
    queue.jobs[k] = queue.jobs[0];
    queue.firstX[k] = queue.firstX[0];
    queue.firstY[k] = queue.firstY[0];
    queue.centreX[k] = queue.centreX[0];
    queue.centreY[k] = queue.centreY[0];
    queue.u[k] = queue.u[0];
    queue.v[k] = queue.v[0];
  }
  PlaceZerosOfEight<kCountX, kCountY>(queue.jobs, queue.firstX, queue.firstY, queue.centreX,
                                      queue.centreY, queue.u, queue.v, placeU, placeV);
  for (int k = 0; k < queue.count; ++k) FinishPlacing(*queue.jobs[k], {placeU[k], placeV[k]});
  queue.count = 0;
}

void PlaceQueueOfKind(int kind, KindQueue& queue) {
  switch (kind) {
    case 3:
      return PlaceQueue<4, 4>(queue);
    case 2:
      return PlaceQueue<4, 3>(queue);
    case 1:
      return PlaceQueue<3, 4>(queue);
    default:
      return PlaceQueue<3, 3>(queue);
  }
}

// PlaceCell of each job, the refinements eight cells of a kind at a time.
void PlaceCellsByEight(ZeroJob* jobs, std::size_t n, std::int64_t width, std::int64_t height) {
  std::array<KindQueue, 4> queues;
  alignas(64) double planeU[8];
  alignas(64) double planeV[8];
  for (std::size_t j = 0; j < n; ++j) {
    if (j % 8 == 0 && j + 8 <= n) CellZerosOfEight(jobs + j, planeU, planeV);
    const CellFit fit = j - j % 8 + 8 <= n
                            ? StartPlacing(jobs[j], width, height, planeU[j % 8], planeV[j % 8])
                            : StartPlacing(jobs[j], width, height);
    if (!fit.fits) continue;
    const int kind = KindOf(fit);
    KindQueue& queue = queues[std::size_t(kind)];
    const int k = queue.count++;
    queue.jobs[k] = &jobs[j];
    queue.firstX[k] = fit.firstX;
    queue.firstY[k] = fit.firstY;
    queue.centreX[k] = fit.ax.centre;
    queue.centreY[k] = fit.ay.centre;
    queue.u[k] = fit.u;
    queue.v[k] = fit.v;
    if (queue.count == 8) PlaceQueueOfKind(kind, queue);
  }
  for (int kind = 0; kind < 4; ++kind)
    if (queues[std::size_t(kind)].count > 0) PlaceQueueOfKind(kind, queues[std::size_t(kind)]);
}
#endif

// upper() here and lower() on a thread of its own, at once (or both here, lower first, where no
// thread can be had); what either throws is thrown here once both are done.
template <typename Upper, typename Lower>
void BothAtOnce(const Upper& upper, const Lower& lower) {
  std::exception_ptr failure;
  std::thread other;
  try {
    other = std::thread([&] {
      try {
        lower();
      } catch (...) {
        failure = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    lower();
  }
  try {
    upper();
  } catch (...) {
    if (other.joinable()) other.join();
    throw;
  }
  if (other.joinable()) other.join();
  if (failure) std::rethrow_exception(failure);
}

// Off unless a test compares the shortcuts with one step at a time.
std::atomic<bool> oneStepAtATime{false};

// Each job's place, eight at a time where the processor can.
void PlaceCells(ZeroJob* jobs, std::size_t n, std::int64_t width, std::int64_t height) {
#if ORVANEL_AVX512_KERNELS
  if (!oneStepAtATime.load(std::memory_order_relaxed) && HasAvx512()) {
    PlaceCellsByEight(jobs, n, width, height);
    return;
  }
#endif
  for (std::size_t k = 0; k < n; ++k) PlaceCell(jobs[k], width, height);
}

// Places the vortices of single cells in batches, on a thread of its own for large fields: the
// rows go on being read and counted meanwhile. The places are the same on either thread; each
// batch's go into the cells when the next batch is handed over, and all of them by Flush.
class ZeroPlacer {
 public:
  ZeroPlacer(std::int64_t width, std::int64_t height, bool threaded)
      : width_(width),
        height_(height),
        // Batches for a thread are long enough that handing them over costs little; without
        // one, a batch stays in the core's cache and still holds enough cells of each kind of
        // fit to fill vectors of eight.
        batch_(threaded ? 1024 : 256),
        filling_(new ZeroJob[batch_]),
        working_(threaded ? new ZeroJob[batch_] : nullptr) {
    if (!threaded) return;
    try {
      worker_ = std::thread([this] { Work(); });
    } catch (const std::system_error&) {
      // No thread to be had: the places are found here.
    }
  }
  ~ZeroPlacer() {
    if (!worker_.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    worker_.join();
  }
  ZeroPlacer(const ZeroPlacer&) = delete;
  ZeroPlacer& operator=(const ZeroPlacer&) = delete;

  // The next job to fill in; Add takes it, and hands the batch over once it is full.
  ZeroJob& Next() { return filling_[filled_]; }
  void Add(std::vector<Piece>& cells) {
    if (++filled_ == batch_) Hand(cells);
  }
  // Every job placed, into the cells.
  void Flush(std::vector<Piece>& cells) {
    Collect(cells);
    Place(filling_.get(), filled_);
    Apply(filling_.get(), filled_, cells);
    filled_ = 0;
  }

 private:
  void Place(ZeroJob* jobs, std::size_t n) const { PlaceCells(jobs, n, width_, height_); }
  static void Apply(const ZeroJob* jobs, std::size_t n, std::vector<Piece>& cells) {
    for (std::size_t k = 0; k < n; ++k) {
      Piece& cell = cells[jobs[k].cell];
      cell.x = jobs[k].x;
      cell.y = jobs[k].y;
      cell.placeX = jobs[k].placeX;
      cell.placeY = jobs[k].placeY;
    }
  }
  // The batch the worker has, once it is done, into the cells.
  void Collect(std::vector<Piece>& cells) {
    if (!worker_.joinable()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return !busy_; });
    Apply(working_.get(), workingCount_, cells);
    workingCount_ = 0;
  }
  void Hand(std::vector<Piece>& cells) {
    bool idle = false;
    if (worker_.joinable()) {
      const std::lock_guard<std::mutex> lock(mutex_);
      idle = !busy_;
    }
    if (!idle) {
      // No thread, or it has not finished the last batch (the processors are busy): this one
      // is placed here rather than waited for.
      Place(filling_.get(), filled_);
      Apply(filling_.get(), filled_, cells);
      filled_ = 0;
      return;
    }
    Collect(cells);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      std::swap(working_, filling_);
      workingCount_ = filled_;
      filled_ = 0;
      busy_ = true;
    }
    wake_.notify_one();
  }
  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || busy_; });
      if (stop_) return;
      lock.unlock();
      Place(working_.get(), workingCount_);
      lock.lock();
      busy_ = false;
      done_.notify_one();
    }
  }

  std::int64_t width_;
  std::int64_t height_;
  std::size_t batch_;
  std::unique_ptr<ZeroJob[]> filling_;
  std::size_t filled_ = 0;
  std::unique_ptr<ZeroJob[]> working_;  // the worker's while busy_
  std::size_t workingCount_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread worker_;
};

template <class Policy>
class Search {
 public:
  using Sample = typename Policy::Sample;
  using Input = typename Policy::Input;
  using Reader = std::function<bool(std::int64_t, Input*)>;

  Search(VortexSearchMemory& memory, std::int64_t width, std::int64_t height, const Reader& reader,
         const VortexThreshold& threshold)
      : m_(memory),
        width_(width),
        height_(height),
        reader_(reader),
        threshold_(Normalised(threshold)),
        judge_(threshold_.minAmplitude > 0.0),
        reach_(judge_ ? threshold_.window / 2 : 0),
        lag_(std::max(2, reach_ + 1)),
        depth_(int(std::bit_ceil(unsigned(lag_ + 3 + reach_)))),
        cellColumns_(width > 1 ? width - 1 : 0) {}

  // lowerMemory: for a second band, where the reader may be called from two threads at once.
  bool Run(std::vector<Vortex>* found, VortexSearchMemory* lowerMemory = nullptr);

 private:
  // The ring's depth is a power of two: a row's slot is a mask away.
  std::size_t Slot(std::int64_t row) const { return std::size_t(row) & std::size_t(depth_ - 1); }
  std::size_t At(std::int64_t row) const { return Slot(row) * std::size_t(width_); }
  std::vector<Sample>& Rows();
  std::vector<Input>& InputRow() { return InputRowOf(m_); }
  static std::vector<Input>& InputRowOf(VortexSearchMemory& memory);
  Sample* Row(std::int64_t row) { return Rows().data() + At(row); }
  const std::int16_t* Exponents(std::int64_t row) { return m_.exponents.data() + At(row); }
  bool Dark(std::int64_t row) const { return m_.darkRows[Slot(row)] != 0; }

  bool Large() const { return double(cellColumns_) * double(height_ - 1) >= double(1 << 18); }
  void Prepare(std::int64_t firstRow, std::int64_t finishFrom);
  template <typename KeepReading>
  bool ReadRows(KeepReading keepReading);
  void FinishLastRows();
  bool RunInBands(VortexSearchMemory& lowerMemory);
  bool Sequential();
  void Arrive(std::int64_t r);
  bool HalfTurn(const EdgeVector& e, const EdgeVector* neighbours, int count) const;
  void HalfTurnsDown(std::int64_t r);
  void HalfTurnsAcross(std::int64_t r);
  int HalfCount(std::int64_t c, std::int64_t i);
  void Finish(std::int64_t c);
  void CellPatch(std::int64_t c, std::int64_t i, ZeroJob* job);
  void MarkSeeds(std::int64_t firstRow, std::int64_t endRow);
  void CloseGroups(bool all);
  float Strength(std::int64_t c, std::int64_t i, double cornerMax);
  // second: memory for a second thread that reads rows again, where the reader allows it.
  void GatherCores(VortexSearchMemory* second);
  std::optional<CoreWindow> WindowOf(const Vortex& v, long long charge, double reach) const;
  void RefineCores(std::vector<CoreWindow>& windows, VortexSearchMemory* second);
  void RefineCoresWith(CoreWindow* windows, std::size_t count, VortexSearchMemory& memory);
  void FitCore(const CoreWindow& w, const double* patch, Vortex& v) const;

  VortexSearchMemory& m_;
  std::int64_t width_;
  std::int64_t height_;
  const Reader& reader_;
  VortexThreshold threshold_;
  bool judge_;
  int reach_;
  int lag_;
  int depth_;
  std::int64_t cellColumns_;
  ZeroPlacer* placer_ = nullptr;                   // while Run goes through the rows
  std::int64_t first_ = 0;                         // the first row read
  std::int64_t finishFrom_ = 0;                    // the first cell row finished
  std::atomic<bool>* stop_ = nullptr;              // set when either band's reader stops the search
  std::function<void(std::int64_t)> afterFinish_;  // told of each cell row finished while reading
};

template <>
std::vector<std::complex<double>>& Search<ComplexPolicy>::Rows() {
  return m_.complexRows;
}
template <>
std::vector<MapSample>& Search<MapPolicy>::Rows() {
  return m_.mapRows;
}
template <>
std::vector<std::complex<double>>& Search<ComplexPolicy>::InputRowOf(VortexSearchMemory& memory) {
  return memory.complexInput;
}
template <>
std::vector<ApSample>& Search<MapPolicy>::InputRowOf(VortexSearchMemory& memory) {
  return memory.mapInput;
}

// Whether the edge turns by half a turn more than the drift of its parallel neighbours: the
// drift is half the mean direction of their doubled steps, in which a half turn vanishes, so
// neighbours across the same line of zeros count as well as those beside it.
template <class Policy>
bool Search<Policy>::HalfTurn(const EdgeVector& e, const EdgeVector* neighbours, int count) const {
  double sumRe = 0.0;
  double sumIm = 0.0;
  for (int k = 0; k < count; ++k) {
    const double d = neighbours[k].dot;
    const double c = neighbours[k].cross;
    const double n = d * d + c * c;
    if (!(n > 0.0)) continue;
    sumRe += (d * d - c * c) / n;
    sumIm += 2.0 * d * c / n;
  }
  // cos and sin of the drift, from those of twice it; the drift lies within a quarter turn.
  double cosDrift = 1.0;
  double sinDrift = 0.0;
  const double length = std::hypot(sumRe, sumIm);
  if (length > 0.0) {
    const double cos2 = sumRe / length;
    cosDrift = std::sqrt(std::max(0.0, (1.0 + cos2) * 0.5));
    sinDrift = std::copysign(std::sqrt(std::max(0.0, (1.0 - cos2) * 0.5)), sumIm);
  }
  // The edge turned back by the drift must point within the tolerance of a half turn.
  const double re = e.dot * cosDrift + e.cross * sinDrift;
  const double im = e.cross * cosDrift - e.dot * sinDrift;
  return re < 0.0 && std::abs(im) < -re * std::tan(Policy::kTolerance);
}

// Calls visit(i) for each i < n where counts[i] >= 2, eight counts at a time where none is.
template <typename Visit>
void ForEachTwoOrMore(const std::uint8_t* counts, std::int64_t n, Visit visit) {
  constexpr std::uint64_t kHigh = 0xFEFEFEFEFEFEFEFEULL;
  std::int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, counts + i, sizeof word);
    if ((word & kHigh) == 0) continue;
    for (std::int64_t j = i; j < i + 8; ++j)
      if (counts[j] >= 2) visit(j);
  }
  for (; i < n; ++i)
    if (counts[i] >= 2) visit(i);
}

// The vertical edges from row r to row r + 1, both held, whose neighbours lie beside them. Only
// an edge whose cells (the one, at the field's edge) have another side near a half turn can
// chain them along a line of zeros; each is looked at from the cell on its left.
template <class Policy>
void Search<Policy>::HalfTurnsDown(std::int64_t r) {
  const Sample* top = Row(r);
  const Sample* bottom = Row(r + 1);
  const std::uint8_t* words = m_.wordsDown.data() + At(r);
  const std::uint8_t* near = m_.nearSides.data() + At(r);
  std::uint8_t* half = m_.halfDown.data() + At(r);
  std::memset(half, 0, std::size_t(width_));
  std::uint8_t any = 0;
  auto look = [&](std::int64_t i) {
    if ((words[i] & kNearBit) == 0) return;
    EdgeVector neighbours[2];
    int count = 0;
    if (i > 0) neighbours[count++] = Policy::Edge(top[i - 1], bottom[i - 1]);
    if (i + 1 < width_) neighbours[count++] = Policy::Edge(top[i + 1], bottom[i + 1]);
    half[i] = HalfTurn(Policy::Edge(top[i], bottom[i]), neighbours, count);
    any |= half[i];
  };
  ForEachTwoOrMore(near, cellColumns_, [&](std::int64_t cell) {
    if (cell == 0) look(0);
    if (cell + 1 == cellColumns_ || near[cell + 1] >= 2) look(cell + 1);
  });
  m_.anyHalf[Slot(r)] = std::uint8_t((m_.anyHalf[Slot(r)] & 1) | (any << 1));
}

// The horizontal edges of row r, whose neighbours lie in rows r - 1 and r + 1 (those of them that
// the field has; both held when they exist); looked at where the cells above and below (those
// that the field has) have two sides near a half turn.
template <class Policy>
void Search<Policy>::HalfTurnsAcross(std::int64_t r) {
  const Sample* row = Row(r);
  const Sample* above = r > first_ ? Row(r - 1) : nullptr;
  const Sample* below = r + 1 < height_ ? Row(r + 1) : nullptr;
  const std::uint8_t* words = m_.wordsAcross.data() + At(r);
  const std::uint8_t* nearAbove = r > first_ ? m_.nearSides.data() + At(r - 1) : nullptr;
  const std::uint8_t* nearBelow = r + 1 < height_ ? m_.nearSides.data() + At(r) : nullptr;
  std::uint8_t* half = m_.halfAcross.data() + At(r);
  std::memset(half, 0, std::size_t(cellColumns_));
  std::uint8_t any = 0;
  ForEachTwoOrMore(nearBelow ? nearBelow : nearAbove, cellColumns_, [&](std::int64_t i) {
    if (nearBelow && nearAbove && nearAbove[i] < 2) return;
    if ((words[i] & kNearBit) == 0) return;
    EdgeVector neighbours[2];
    int count = 0;
    if (above) neighbours[count++] = Policy::Edge(above[i], above[i + 1]);
    if (below) neighbours[count++] = Policy::Edge(below[i], below[i + 1]);
    half[i] = HalfTurn(Policy::Edge(row[i], row[i + 1]), neighbours, count);
    any |= half[i];
  });
  m_.anyHalf[Slot(r)] = std::uint8_t((m_.anyHalf[Slot(r)] & 2) | any);
}

// How many sides of cell i of cell row c cross a line of zeros.
template <class Policy>
int Search<Policy>::HalfCount(std::int64_t c, std::int64_t i) {
  const std::uint8_t* down = m_.halfDown.data() + At(c);
  const std::uint8_t* top = m_.halfAcross.data() + At(c);
  const std::uint8_t* bottom = m_.halfAcross.data() + At(c + 1);
  return down[i] + down[i + 1] + top[i] + bottom[i];
}

// Row r has come in: what it completes is worked out. The cell row that lies lag_ rows up is
// then finished.
template <class Policy>
void Search<Policy>::Arrive(std::int64_t r) {
  const Sample* row = Row(r);
  Policy::Edges(row, row + 1, cellColumns_, m_.wordsAcross.data() + At(r));
  if (judge_) {
    float* amplitude = m_.amplitudes.data();
    const std::int16_t* exponent = Exponents(r);
    for (std::int64_t i = 0; i < width_; ++i)
      amplitude[i] = float(Policy::Amplitude(row[i], exponent[i]));
    CellColumnMax(amplitude, int(width_), reach_, m_.rowMax.data() + At(r), m_.deque);
  }
  if (r > first_) {
    const std::uint8_t* down = m_.wordsDown.data() + At(r - 1);
    Policy::Edges(Row(r - 1), row, width_, m_.wordsDown.data() + At(r - 1));
    CellCharges(down, m_.wordsAcross.data() + At(r - 1), m_.wordsAcross.data() + At(r),
                cellColumns_, m_.charges.data() + At(r - 1), m_.nearSides.data() + At(r - 1));
    HalfTurnsDown(r - 1);
    HalfTurnsAcross(r - 1);
  }
  if (r - lag_ >= finishFrom_) Finish(r - lag_);
}

template <class Policy>
float Search<Policy>::Strength(std::int64_t c, std::int64_t i, double cornerMax) {
  if (!judge_) return 1.0f;
  float around = 0.0f;
  const std::int64_t first = std::max<std::int64_t>(0, c - reach_);
  const std::int64_t last = std::min<std::int64_t>(height_ - 1, c + 1 + reach_);
  for (std::int64_t row = first; row <= last; ++row)
    around = std::max(around, m_.rowMax[At(row) + std::size_t(i)]);
  return around > 0.0f ? float(cornerMax / around) : 0.0f;
}

// Cell row c: its cells are joined to their neighbours where the phase is not resolved, single
// vortices are kept, and the groups no longer continuing are closed.
template <class Policy>
void Search<Policy>::Finish(std::int64_t c) {
  const Sample* top = Row(c);
  const Sample* bottom = Row(c + 1);
  const std::int16_t* topExponent = Exponents(c);
  const std::int16_t* bottomExponent = Exponents(c + 1);
  const std::int8_t* charge = m_.charges.data() + At(c);
  std::uint8_t* count = m_.halfCount.data() + At(c);
  const std::uint8_t* previousCount = c > 0 ? m_.halfCount.data() + At(c - 1) : nullptr;
  const std::uint8_t* halfDown = m_.halfDown.data() + At(c);
  const std::uint8_t* halfTop = m_.halfAcross.data() + At(c);
  const std::uint8_t* halfBottom = m_.halfAcross.data() + At(c + 1);
  const bool dark = Dark(c) || Dark(c + 1);
  const bool firstRow = c == 0;
  const bool lastRow = c + 2 == height_;
  std::vector<Group>& groups = m_.groups;
  std::vector<int>& label = m_.label;
  const std::vector<int>& previous = m_.previousLabel;
  groups = m_.carried;
  auto noPhase = [](const Sample& s) { return !Policy::HasPhase(s); };

  // The sides across a line of zeros, counted where two sides come near a half turn.
  std::memset(count, 0, std::size_t(cellColumns_));
  std::vector<std::int64_t>& labelled = m_.labelled;
  std::vector<std::int64_t>& chained = m_.chained;
  chained.clear();
  ForEachTwoOrMore(m_.nearSides.data() + At(c), cellColumns_, [&](std::int64_t i) {
    count[i] = std::uint8_t(HalfCount(c, i));
    if (count[i] >= 2) chained.push_back(i);
  });

  // The cells to join: around samples without phase (rows that have some are looked at cell by
  // cell) and along lines of zeros.
  auto mark = [&](std::int64_t i, bool darkCell) {
    const int g = int(groups.size());
    groups.push_back(NewGroup(g));
    label[std::size_t(i)] = g;
    labelled.push_back(i);
    Group& group = groups.back();
    // Where the field's edge cuts a line of zeros or a dark patch, the winding is not known.
    const bool leftEdge = i == 0;
    const bool rightEdge = i + 1 == cellColumns_;
    if (darkCell)
      group.open = (leftEdge && (noPhase(top[0]) || noPhase(bottom[0]))) ||
                   (rightEdge && (noPhase(top[i + 1]) || noPhase(bottom[i + 1]))) ||
                   (firstRow && (noPhase(top[i]) || noPhase(top[i + 1]))) ||
                   (lastRow && (noPhase(bottom[i]) || noPhase(bottom[i + 1])));
    if (count[i] >= 2)
      group.open = group.open || (leftEdge && halfDown[i]) || (rightEdge && halfDown[i + 1]) ||
                   (firstRow && halfTop[i]) || (lastRow && halfBottom[i]);
  };
  if (dark) {
    for (std::int64_t i = 0; i < cellColumns_; ++i) {
      const bool darkCell =
          noPhase(top[i]) || noPhase(top[i + 1]) || noPhase(bottom[i]) || noPhase(bottom[i + 1]);
      if (darkCell || count[i] >= 2) mark(i, darkCell);
    }
  } else {
    for (std::int64_t i : chained) mark(i, false);
  }
  const bool anyGroup = !groups.empty();

  // Joins: along the row through the shared side, to the row above through the shared side or
  // a shared corner. A line of zeros goes on through cells around samples without phase.
  auto darkAt = [&](const Sample* a, const Sample* b, std::int64_t i) {
    return noPhase(a[i]) || noPhase(a[i + 1]) || noPhase(b[i]) || noPhase(b[i + 1]);
  };
  const Sample* above = c > 0 ? Row(c - 1) : nullptr;
  const bool darkAbove = c > 0 && (Dark(c - 1) || Dark(c));
  auto carries = [&](std::int64_t i) { return count[i] >= 2 || (dark && darkAt(top, bottom, i)); };
  auto carriedAbove = [&](std::int64_t i) {
    return previousCount[i] >= 2 || (darkAbove && darkAt(above, top, i));
  };
  if (anyGroup) {
    for (std::int64_t i : labelled) {
      const int g = label[std::size_t(i)];
      if (i > 0 && label[std::size_t(i - 1)] >= 0) {
        const bool darkSide = dark && (noPhase(top[i]) || noPhase(bottom[i]));
        if (darkSide || (halfDown[i] && carries(i - 1) && carries(i)))
          Join(groups, label[std::size_t(i - 1)], g);
      }
      if (c == 0) continue;
      const bool darkLeft = dark && noPhase(top[i]);
      const bool darkRight = dark && noPhase(top[i + 1]);
      if (previous[std::size_t(i)] >= 0 &&
          (darkLeft || darkRight || (halfTop[i] && carriedAbove(i) && carries(i))))
        Join(groups, previous[std::size_t(i)], g);
      if (darkLeft && i > 0 && previous[std::size_t(i - 1)] >= 0)
        Join(groups, previous[std::size_t(i - 1)], g);
      if (darkRight && i + 1 < cellColumns_ && previous[std::size_t(i + 1)] >= 0)
        Join(groups, previous[std::size_t(i + 1)], g);
    }
  }

  // The charged cells: each on its own, or into its group.
  m_.rowStart[std::size_t(c)] = m_.cells.size();
  auto charged = [&](std::int64_t i) {
    const int g = label[std::size_t(i)];
    float strength = 1.0f;
    std::complex<double> corners[4];
    if (judge_ || g >= 0) {
      corners[0] = Policy::Value(top[i], topExponent[i]);
      corners[1] = Policy::Value(top[i + 1], topExponent[i + 1]);
      corners[2] = Policy::Value(bottom[i], bottomExponent[i]);
      corners[3] = Policy::Value(bottom[i + 1], bottomExponent[i + 1]);
    }
    if (judge_) {
      double cornerMax = 0.0;
      for (const std::complex<double>& z : corners) cornerMax = std::max(cornerMax, std::abs(z));
      strength = Strength(c, i, cornerMax);
    }
    if (g < 0) {
      // A vortex on its own: the placer finds where, from the samples around its cell.
      ZeroJob& job = placer_->Next();
      job.cell = m_.cells.size();
      CellPatch(c, i, &job);
      m_.cells.push_back({0.0, 0.0, charge[i], strength, 0.0f, false, false, 0.0, 0.0});
      placer_->Add(m_.cells);
      return;
    }
    const auto [u, v] = CellZero(corners[0], corners[1], corners[2], corners[3]);
    const double x = double(i) + u;
    const double y = double(c) + v;
    Group& group = groups[std::size_t(Root(groups, g))];
    group.charge += charge[i];
    group.sumX += charge[i] * x;
    group.sumY += charge[i] * y;
    group.strength = std::max(group.strength, strength);
    ++group.cells;
    group.minX = std::min(group.minX, float(i));
    group.maxX = std::max(group.maxX, float(i + 1));
    group.minY = std::min(group.minY, float(c));
    group.maxY = std::max(group.maxY, float(c + 1));
  };
  // Eight cells a word, the charged ones found from the word's bytes that are not zero, lowest
  // first (the first cell's byte is the lowest where the processor is little-endian).
  std::int64_t i = 0;
  if constexpr (std::endian::native == std::endian::little)
    for (; i + 8 <= cellColumns_; i += 8) {
      std::uint64_t word;
      std::memcpy(&word, charge + i, sizeof word);
      while (word != 0) {
        const int byte = std::countr_zero(word) / 8;
        word &= ~(std::uint64_t{0xFF} << (8 * byte));
        charged(i + byte);
      }
    }
  for (; i < cellColumns_; ++i)
    if (charge[i] != 0) charged(i);
  CloseGroups(false);
}

// The samples around cell i of cell row c, into the job.
template <class Policy>
void Search<Policy>::CellPatch(std::int64_t c, std::int64_t i, ZeroJob* job) {
  const std::int64_t firstCol = std::max<std::int64_t>(0, i - 1);
  const std::int64_t lastCol = std::min<std::int64_t>(width_ - 1, i + 2);
  const std::int64_t firstRow = std::max<std::int64_t>(0, c - 1);
  const std::int64_t lastRow = std::min<std::int64_t>(height_ - 1, c + 2);
  job->col = i;
  job->row = c;
  job->cornerX = int(i - firstCol);
  job->cornerY = int(c - firstRow);
  if (lastCol - firstCol == 3 && lastRow - firstRow == 3) {
    // Four rows of four samples; where none of them is scaled, their values are the samples.
    std::uint64_t scaled = 0;
    for (int r = 0; r < 4; ++r) {
      std::uint64_t four;
      std::memcpy(&four, Exponents(firstRow + r) + firstCol, sizeof four);
      scaled |= four;
    }
    static_assert(4 * sizeof(std::int16_t) == sizeof(std::uint64_t));
    if (scaled == 0) {
      for (int r = 0; r < 4; ++r) {
        const Sample* samples = Row(firstRow + r) + firstCol;
        for (int k = 0; k < 4; ++k) {
          const std::complex<double> z = Policy::Value(samples[k], 0);
          job->re[r][k] = z.real();
          job->im[r][k] = z.imag();
        }
      }
      return;
    }
  }
  for (std::int64_t row = firstRow; row <= lastRow; ++row) {
    const Sample* samples = Row(row);
    const std::int16_t* exponents = Exponents(row);
    double* re = job->re[row - firstRow];
    double* im = job->im[row - firstRow];
    for (std::int64_t col = firstCol; col <= lastCol; ++col) {
      const std::complex<double> z = Policy::Value(samples[col], exponents[col]);
      re[col - firstCol] = z.real();
      im[col - firstCol] = z.imag();
    }
  }
}

// Single cells' vortices with another of the same sign within 2 samples, in their cell row or
// the two above, are marked as places where a core may begin: those of cell rows firstRow to
// endRow - 1, with the cells of the two rows above them.
template <class Policy>
void Search<Policy>::MarkSeeds(std::int64_t firstRow, std::int64_t endRow) {
  constexpr double kSeedReach = 2.0;
  std::vector<Piece>& cells = m_.cells;
  for (std::int64_t c = firstRow; c < endRow; ++c) {
    std::size_t cursor[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
      cursor[k] = c - 2 + k >= 0 ? m_.rowStart[std::size_t(c - 2 + k)] : 0;
    const std::size_t rowEnd = m_.rowStart[std::size_t(c + 1)];
    for (std::size_t self = m_.rowStart[std::size_t(c)]; self < rowEnd; ++self) {
      const Piece part = cells[self];
      auto mark = [&](Piece& other) {
        if ((other.charge > 0) != (part.charge > 0)) return;
        const double dx = other.x - part.x;
        const double dy = other.y - part.y;
        if (dx * dx + dy * dy > kSeedReach * kSeedReach) return;
        other.seed = true;
        cells[self].seed = true;
      };
      // The cells come in order of x, so the place to look from in the rows above only moves on.
      for (int k = 0; k < 2; ++k) {
        const std::int64_t row = c - 2 + k;
        if (row < 0) continue;
        const std::size_t end = m_.rowStart[std::size_t(row + 1)];
        std::size_t& at = cursor[k];
        while (at < end && cells[at].x < part.x - kSeedReach) ++at;
        for (std::size_t j = at; j < end && cells[j].x <= part.x + kSeedReach; ++j) mark(cells[j]);
      }
      for (std::size_t j = self;
           j > m_.rowStart[std::size_t(c)] && cells[j - 1].x >= part.x - kSeedReach; --j)
        mark(cells[j - 1]);
    }
  }
}

// Groups that no cell of the row just finished belongs to are complete: each counts as one
// vortex of its charge. The groups still open are carried to the next row, renumbered.
template <class Policy>
void Search<Policy>::CloseGroups(bool all) {
  std::vector<Group>& groups = m_.groups;
  std::vector<int>& label = m_.label;
  std::vector<int>& index = m_.rootIndex;
  index.assign(groups.size(), -1);
  m_.carried.clear();
  if (!all) {
    for (std::int64_t i : m_.labelled) {
      int& g = label[std::size_t(i)];
      const int root = Root(groups, g);
      if (index[std::size_t(root)] < 0) {
        index[std::size_t(root)] = int(m_.carried.size());
        Group kept = groups[std::size_t(root)];
        kept.parent = index[std::size_t(root)];
        m_.carried.push_back(kept);
      }
      g = index[std::size_t(root)];
    }
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Group& group = groups[g];
    if (group.parent != int(g) || index[g] >= 0) continue;
    if (group.open || group.charge == 0) continue;
    // The charge-weighted mean, kept within the group's charged cells.
    const double x =
        std::clamp(group.sumX / double(group.charge), double(group.minX), double(group.maxX));
    const double y =
        std::clamp(group.sumY / double(group.charge), double(group.minY), double(group.maxY));
    const float reach = std::max({float(x) - group.minX, group.maxX - float(x),
                                  float(y) - group.minY, group.maxY - float(y)});
    m_.groupPieces.push_back(
        {x, y, group.charge, group.strength, reach, group.cells > 1, true, x, y});
  }
  // The row's labels become the previous row's; the labels of the one before are cleared for
  // the next row.
  std::swap(m_.previousLabel, label);
  std::swap(m_.previousLabelled, m_.labelled);
  for (std::int64_t i : m_.labelled) label[std::size_t(i)] = -1;
  m_.labelled.clear();
}

// The parts, numbered: first the single cells, then the groups. Those around a place are found
// by cell row for the cells, which come in order of row and x, and by bands of rows, each in
// order of x, for the groups.
class PieceSet {
 public:
  PieceSet(const std::vector<Piece>& cells, const std::vector<std::size_t>& rowStart,
           std::int64_t rows, const std::vector<Piece>& groups)
      : cells_(cells), rowStart_(rowStart), rows_(rows), groups_(groups) {
    order_.resize(groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k) order_[k] = int(k);
    std::sort(order_.begin(), order_.end(), [&](int a, int b) {
      const Piece& p = groups[std::size_t(a)];
      const Piece& q = groups[std::size_t(b)];
      const std::int64_t bp = Band(p.y);
      const std::int64_t bq = Band(q.y);
      return bp != bq ? bp < bq : p.x < q.x;
    });
    for (std::size_t k = 0; k < order_.size(); ++k) {
      const std::int64_t band = Band(groups[std::size_t(order_[k])].y);
      if (bands_.empty() || bands_.back().first != band) bands_.push_back({band, k});
    }
    bands_.push_back({std::numeric_limits<std::int64_t>::max(), order_.size()});
  }
  std::size_t Size() const { return cells_.size() + groups_.size(); }
  const Piece& operator[](std::size_t k) const {
    return k < cells_.size() ? cells_[k] : groups_[k - cells_.size()];
  }
  // The numbers of the parts within radius of (x, y).
  void Near(double x, double y, double radius, std::vector<int>* out) const {
    out->clear();
    const double r2 = radius * radius;
    auto close = [&](const Piece& p) {
      return (p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) <= r2;
    };
    // A cell of row c lies at y in [c, c + 1].
    const std::int64_t firstRow =
        std::max<std::int64_t>(0, std::int64_t(std::floor(y - radius)) - 1);
    const std::int64_t lastRow =
        std::min<std::int64_t>(rows_ - 1, std::int64_t(std::floor(y + radius)));
    for (std::int64_t row = firstRow; row <= lastRow; ++row) {
      const auto first = cells_.begin() + std::ptrdiff_t(rowStart_[std::size_t(row)]);
      const auto last = cells_.begin() + std::ptrdiff_t(rowStart_[std::size_t(row + 1)]);
      auto it = std::lower_bound(first, last, x - radius,
                                 [](const Piece& p, double v) { return p.x < v; });
      for (; it != last && it->x <= x + radius; ++it)
        if (close(*it)) out->push_back(int(it - cells_.begin()));
    }
    if (groups_.empty()) return;
    auto band = std::lower_bound(bands_.begin(), bands_.end(), Band(y - radius),
                                 [](const auto& entry, std::int64_t b) { return entry.first < b; });
    for (; band->first <= Band(y + radius); ++band) {
      const auto first = order_.begin() + std::ptrdiff_t(band->second);
      const auto last = order_.begin() + std::ptrdiff_t((band + 1)->second);
      auto it = std::lower_bound(first, last, x - radius,
                                 [&](int k, double v) { return groups_[std::size_t(k)].x < v; });
      for (; it != last && groups_[std::size_t(*it)].x <= x + radius; ++it)
        if (close(groups_[std::size_t(*it)])) out->push_back(int(cells_.size()) + *it);
    }
  }

 private:
  static constexpr double kBand = 2.0;
  static std::int64_t Band(double y) { return std::int64_t(std::floor(y / kBand)); }
  const std::vector<Piece>& cells_;
  const std::vector<std::size_t>& rowStart_;
  std::int64_t rows_;
  const std::vector<Piece>& groups_;
  std::vector<int> order_;
  std::vector<std::pair<std::int64_t, std::size_t>> bands_;
};

struct Core {
  std::vector<int> members;
  long long charge;
  double radius;
};

// From a first guess of a core's centre: the largest disc around the centre whose net charge Q
// has |Q| >= 2 and whose parts all lie within CoreRadius(Q); then the same around the disc's
// charge-weighted centre, until the disc keeps its parts. Empty when there is none.
Core CoreFrom(const PieceSet& parts, double x, double y, double start, std::vector<int>& near,
              std::vector<std::pair<double, int>>& byDistance) {
  Core core{{}, 0, 0.0};
  for (int iteration = 0; iteration < 12; ++iteration) {
    // A disc wider than the parts looked at can only hold a core where their net charge grows
    // as in one: the look widens while it does.
    double look = std::max(3.0, start + 1.0);
    for (;;) {
      parts.Near(x, y, look, &near);
      long long net = 0;
      for (int k : near) net += parts[std::size_t(k)].charge;
      if (look >= kCoreReach ||
          double(std::llabs(net)) < 0.5 * std::numbers::pi * (look - kCoreMargin))
        break;
      look = std::min(kCoreReach, 2.0 * look);
    }
    byDistance.clear();
    for (int k : near) {
      const double dx = parts[std::size_t(k)].x - x;
      const double dy = parts[std::size_t(k)].y - y;
      byDistance.push_back({dx * dx + dy * dy, k});
    }
    std::sort(byDistance.begin(), byDistance.end());
    long long net = 0;
    std::size_t take = 0;
    long long charge = 0;
    double radius = 0.0;
    for (std::size_t k = 0; k < byDistance.size(); ++k) {
      net += parts[std::size_t(byDistance[k].second)].charge;
      // Parts at the same distance go in together.
      if (k + 1 < byDistance.size() && byDistance[k + 1].first == byDistance[k].first) continue;
      const double limit = CoreRadius(net);
      if (std::llabs(net) >= 2 && byDistance[k].first <= limit * limit) {
        take = k + 1;
        charge = net;
        radius = std::sqrt(byDistance[k].first);
      }
    }
    if (take < 2) return {{}, 0, 0.0};
    std::vector<int> members;
    for (std::size_t k = 0; k < take; ++k) members.push_back(byDistance[k].second);
    std::sort(members.begin(), members.end());
    if (members == core.members) return core;
    core = {std::move(members), charge, radius};
    start = radius;
    double sx = 0.0;
    double sy = 0.0;
    for (int k : core.members) {
      sx += double(parts[std::size_t(k)].charge) * parts[std::size_t(k)].x;
      sy += double(parts[std::size_t(k)].charge) * parts[std::size_t(k)].y;
    }
    x = sx / double(charge);
    y = sy / double(charge);
  }
  return core;
}

// Vortices closer together than the samples resolve, with a net charge of two or more, count
// as one: a high-order core comes out of the cells as several pieces. The cores and the groups
// go to m_.others; the cells they took are taken out of m_.cells.
template <class Policy>
void Search<Policy>::GatherCores(VortexSearchMemory* second) {
  std::vector<Piece>& cells = m_.cells;
  const std::vector<Piece>& groups = m_.groupPieces;
  std::vector<Piece> kept;
  std::vector<std::uint8_t>& used = m_.used;
  used.clear();
  const bool anySeed = !groups.empty() || std::any_of(cells.begin(), cells.end(),
                                                      [](const Piece& p) { return p.seed; });
  if (anySeed && cells.size() + groups.size() >= 2) {
    const PieceSet parts(cells, m_.rowStart, std::max<std::int64_t>(0, height_ - 1), groups);
    std::vector<Core> candidates;
    // Only where two parts of one sign lie close together can a core begin; it is looked for in
    // discs of growing size around them.
    constexpr std::array<double, 8> kTrials = {0.75, 1.5, 2.5, 3.5, 5.0, 7.0, 10.0, 14.0};
    // What one thread's looks around a place work in.
    struct Looking {
      std::vector<int> near;
      std::vector<std::pair<double, int>> byDistance;
      std::vector<std::pair<double, int>> around;
    };
    // The cores in discs of growing size around (x, y), in the order found, onto found. Wider
    // discs only help where the net charge grows with them as in a core, or around a core found
    // (persist), which may be a piece of one.
    auto tryFrom = [&](Looking& look, double x, double y, bool persist, std::vector<Core>& found) {
      std::vector<int>& near = look.near;
      std::vector<std::pair<double, int>>& around = look.around;
      // The first trials come from one look around.
      parts.Near(x, y, kTrials[2], &near);
      around.clear();
      for (int k : near) {
        const double dx = parts[std::size_t(k)].x - x;
        const double dy = parts[std::size_t(k)].y - y;
        around.push_back({dx * dx + dy * dy, k});
      }
      std::size_t previousCount = 0;
      for (double trial : kTrials) {
        long long net = 0;
        double sx = 0.0;
        double sy = 0.0;
        std::size_t count = 0;
        auto add = [&](int k) {
          const Piece& p = parts[std::size_t(k)];
          net += p.charge;
          sx += double(p.charge) * p.x;
          sy += double(p.charge) * p.y;
          ++count;
        };
        if (trial <= kTrials[2]) {
          for (const auto& [d2, k] : around)
            if (d2 <= trial * trial) add(k);
        } else {
          parts.Near(x, y, trial, &near);
          for (int k : near) add(k);
        }
        if (!persist && trial > kTrials[1] &&
            double(std::llabs(net)) < 0.5 * std::numbers::pi * (trial - kCoreMargin))
          break;
        // A trial that holds no more parts than the last starts where the last did.
        const bool same = count == previousCount;
        previousCount = count;
        if (std::llabs(net) < 2 || same) continue;
        Core core =
            CoreFrom(parts, sx / double(net), sy / double(net), trial, near, look.byDistance);
        if (core.members.empty()) continue;
        found.push_back(std::move(core));
      }
    };
    // A part of a core found is no new beginning: the seeds are tried in order, each unless a
    // core found before holds it (the cores found are tried again below).
    std::vector<std::size_t> seeds;
    for (std::size_t s = 0; s < parts.Size(); ++s)
      if (parts[s].seed) seeds.push_back(s);
    std::vector<std::uint8_t> taken(parts.Size(), 0);
    auto take = [&](Core& core) {
      for (int k : core.members) taken[std::size_t(k)] = 1;
      candidates.push_back(std::move(core));
    };
    // What a seed finds does not depend on the seeds before it. Where there are many, what each
    // finds is looked for in two halves at once, then taken in order as above, a seed inside a
    // core taken before passed over: the same cores as one seed after another.
    constexpr std::size_t kSharedSeeds = 4096;
    struct Finds {
      std::vector<std::size_t> from;  // where each seed's cores begin in cores (one more: the end)
      std::vector<Core> cores;
    };
    auto findAll = [&](std::size_t first, std::size_t end, Finds& finds) {
      Looking look;
      finds.from.assign(1, 0);
      for (std::size_t i = first; i < end; ++i) {
        const Piece& seed = parts[seeds[i]];
        tryFrom(look, seed.x, seed.y, false, finds.cores);
        finds.from.push_back(finds.cores.size());
      }
    };
    if (seeds.size() >= kSharedSeeds && !oneStepAtATime.load(std::memory_order_relaxed) &&
        std::thread::hardware_concurrency() > 1) {
      const std::size_t half = seeds.size() / 2;
      std::array<Finds, 2> finds;
      BothAtOnce([&] { findAll(0, half, finds[0]); },
                 [&] { findAll(half, seeds.size(), finds[1]); });
      for (std::size_t i = 0; i < seeds.size(); ++i) {
        if (taken[seeds[i]]) continue;
        Finds& of = finds[i < half ? 0 : 1];
        const std::size_t k = i < half ? i : i - half;
        for (std::size_t c = of.from[k]; c < of.from[k + 1]; ++c) take(of.cores[c]);
      }
    } else {
      Looking look;
      std::vector<Core> found;
      for (const std::size_t s : seeds) {
        if (taken[s]) continue;
        found.clear();
        tryFrom(look, parts[s].x, parts[s].y, false, found);
        for (Core& core : found) take(core);
      }
    }
    // The cores found are pieces of larger ones where those lie around them: where another of
    // the same sign lies close by.
    const std::size_t firstRound = candidates.size();
    std::vector<std::pair<double, double>> centres(firstRound);
    for (std::size_t k = 0; k < firstRound; ++k) {
      double sx = 0.0;
      double sy = 0.0;
      for (int m : candidates[k].members) {
        sx += double(parts[std::size_t(m)].charge) * parts[std::size_t(m)].x;
        sy += double(parts[std::size_t(m)].charge) * parts[std::size_t(m)].y;
      }
      centres[k] = {sx / double(candidates[k].charge), sy / double(candidates[k].charge)};
    }
    std::vector<std::size_t> byY(firstRound);
    for (std::size_t k = 0; k < firstRound; ++k) byY[k] = k;
    std::sort(byY.begin(), byY.end(),
              [&](std::size_t a, std::size_t b) { return centres[a].second < centres[b].second; });
    constexpr double kPieces = 4.0;
    std::vector<std::uint8_t> persist(firstRound, 0);
    for (std::size_t a = 0; a < firstRound; ++a)
      for (std::size_t b = a + 1; b < firstRound; ++b) {
        const std::size_t p = byY[a];
        const std::size_t q = byY[b];
        if (centres[q].second - centres[p].second > kPieces) break;
        if ((candidates[p].charge > 0) != (candidates[q].charge > 0)) continue;
        if (std::hypot(centres[q].first - centres[p].first, centres[q].second - centres[p].second) >
            kPieces)
          continue;
        persist[p] = persist[q] = 1;
      }
    Looking look;
    for (std::size_t k = 0; k < firstRound; ++k)
      if (persist[k]) tryFrom(look, centres[k].first, centres[k].second, true, candidates);
    // The strongest cores first; a part belongs to one core at most.
    std::sort(candidates.begin(), candidates.end(), [](const Core& a, const Core& b) {
      if (std::llabs(a.charge) != std::llabs(b.charge))
        return std::llabs(a.charge) > std::llabs(b.charge);
      if (a.radius != b.radius) return a.radius < b.radius;
      return a.members < b.members;
    });
    used.assign(parts.Size(), 0);
    for (const Core& core : candidates) {
      if (std::any_of(core.members.begin(), core.members.end(),
                      [&](int k) { return used[std::size_t(k)] != 0; }))
        continue;
      double sx = 0.0;
      double sy = 0.0;
      float strength = 0.0f;
      for (int k : core.members) {
        used[std::size_t(k)] = 1;
        const Piece& p = parts[std::size_t(k)];
        sx += double(p.charge) * p.x;
        sy += double(p.charge) * p.y;
        strength = std::max(strength, p.strength);
      }
      const double x = sx / double(core.charge);
      const double y = sy / double(core.charge);
      kept.push_back({x, y, core.charge, strength, float(core.radius), true, false, x, y});
    }
  }
  used.resize(cells.size() + groups.size(), 0);
  for (std::size_t k = 0; k < groups.size(); ++k)
    if (!used[cells.size() + k]) kept.push_back(groups[k]);
  m_.others.clear();
  std::vector<CoreWindow>& windows = m_.coreWindows;
  windows.clear();
  for (const Piece& p : kept) {
    if (judge_ && p.strength < float(threshold_.minAmplitude)) continue;
    const Vortex v{p.x, p.y,
                   int(std::clamp<long long>(p.charge, std::numeric_limits<int>::min(),
                                             std::numeric_limits<int>::max()))};
    if (p.grouped && std::llabs(p.charge) >= 2)
      if (std::optional<CoreWindow> window = WindowOf(v, p.charge, p.reach)) {
        window->index = m_.others.size();
        windows.push_back(*window);
      }
    m_.others.push_back(v);
  }
  RefineCores(windows, second);
  // The cells left, in place; the rows' starts follow them.
  std::size_t out = 0;
  std::size_t row = 0;
  const std::size_t rows = m_.rowStart.size() - 1;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    while (row < rows && m_.rowStart[row] <= k) m_.rowStart[row++] = out;
    if (!used.empty() && used[k]) continue;
    if (judge_ && cells[k].strength < float(threshold_.minAmplitude)) continue;
    cells[out++] = cells[k];
  }
  while (row <= rows) m_.rowStart[row++] = out;
  cells.resize(out);
}

template <class Policy>
std::optional<CoreWindow> Search<Policy>::WindowOf(const Vortex& v, long long charge,
                                                   double reach) const {
  CoreWindow w;
  w.charge = charge;
  w.radius = std::max(CoreRadius(charge), reach) + 1.5;
  w.firstRow = std::max<std::int64_t>(0, std::int64_t(std::floor(v.y - w.radius - 2.0)));
  w.lastRow = std::min<std::int64_t>(height_ - 1, std::int64_t(std::ceil(v.y + w.radius + 2.0)));
  w.firstCol = std::max<std::int64_t>(0, std::int64_t(std::floor(v.x - w.radius - 2.0)));
  w.lastCol = std::min<std::int64_t>(width_ - 1, std::int64_t(std::ceil(v.x + w.radius + 2.0)));
  if (w.lastRow < w.firstRow || w.lastCol < w.firstCol) return std::nullopt;
  return w;
}

// The place of each core of charge Q from the samples around it: |z|^(2/|Q|) goes as r^2 from
// its centre, so the vertex of the paraboloid that best fits it is the centre. The rows around
// the cores are read again in order, each once for all the cores around it (a few megabytes of
// patches at a time). A core is kept where it is when a row around it cannot be read again or
// the fit has no vertex near it.
template <class Policy>
void Search<Policy>::RefineCores(std::vector<CoreWindow>& windows, VortexSearchMemory* second) {
  std::sort(windows.begin(), windows.end(),
            [](const CoreWindow& a, const CoreWindow& b) { return a.firstRow < b.firstRow; });
  // Many cores (a field of noise, a dense speckle) are refined in two halves at once, each
  // reading its rows again on its own thread: the rows where the halves meet are read twice.
  constexpr std::size_t kSharedCores = 64;
  if (second == nullptr || windows.size() < kSharedCores) {
    RefineCoresWith(windows.data(), windows.size(), m_);
    return;
  }
  const std::size_t half = windows.size() / 2;
  BothAtOnce([&] { RefineCoresWith(windows.data(), half, m_); },
             [&] { RefineCoresWith(windows.data() + half, windows.size() - half, *second); });
}

// The windows' patches filled from their rows, read again in order a few megabytes of patches at
// a time, and each core fitted; memory holds the patches and the row being read.
template <class Policy>
void Search<Policy>::RefineCoresWith(CoreWindow* windows, std::size_t count,
                                     VortexSearchMemory& memory) {
  constexpr std::size_t kPatchValues = std::size_t{1} << 20;
  std::vector<double>& patch = memory.patch;
  std::vector<Input>& input = InputRowOf(memory);
  input.resize(std::size_t(width_));
  std::vector<Sample> samples;
  std::vector<std::int16_t> exponents;
  std::vector<CoreWindow*> active;
  for (std::size_t begin = 0; begin < count;) {
    // The next windows whose patches fit, at least one.
    std::size_t end = begin;
    std::size_t values = 0;
    std::int64_t lastRow = 0;
    std::size_t widest = 0;
    while (end < count && (end == begin || values + windows[end].Size() <= kPatchValues)) {
      windows[end].patchAt = values;
      values += windows[end].Size();
      lastRow = std::max(lastRow, windows[end].lastRow);
      widest = std::max(widest, windows[end].Cols());
      ++end;
    }
    patch.resize(values);
    samples.resize(widest);
    exponents.resize(widest);
    active.clear();
    std::size_t next = begin;
    for (std::int64_t row = windows[begin].firstRow; row <= lastRow; ++row) {
      while (next < end && windows[next].firstRow <= row) active.push_back(&windows[next++]);
      std::erase_if(active, [row](const CoreWindow* w) { return w->lastRow < row; });
      if (active.empty()) {
        // No core around this row: on to the next one's first.
        row = windows[next].firstRow - 1;
        continue;
      }
      const bool read = reader_(row, input.data());
      for (CoreWindow* w : active) {
        if (!read) {
          w->read = false;
          continue;
        }
        const std::size_t cols = w->Cols();
        Policy::TakeRow(input.data() + w->firstCol, std::int64_t(cols), samples.data(),
                        exponents.data());
        double* into = patch.data() + w->patchAt + std::size_t(row - w->firstRow) * cols;
        const double power = 2.0 / double(std::llabs(w->charge));
        // a^1 is a: the cores of charge 2, the most common, need no power taken.
        if (power == 1.0)
          for (std::size_t k = 0; k < cols; ++k)
            into[k] = Policy::Amplitude(samples[k], exponents[k]);
        else
          for (std::size_t k = 0; k < cols; ++k)
            into[k] = std::pow(Policy::Amplitude(samples[k], exponents[k]), power);
      }
    }
    for (std::size_t k = begin; k < end; ++k)
      if (windows[k].read)
        FitCore(windows[k], patch.data() + windows[k].patchAt, m_.others[windows[k].index]);
    begin = end;
  }
}

// The vertex of the paraboloid that best fits the core's patch, from its first place.
template <class Policy>
void Search<Policy>::FitCore(const CoreWindow& w, const double* patch, Vortex& v) const {
  const std::size_t cols = w.Cols();
  const double radius = w.radius;
  double cx = v.x;
  double cy = v.y;
  for (int iteration = 0; iteration < 12; ++iteration) {
    std::array<std::array<double, 5>, 4> m{};
    for (std::int64_t row = w.firstRow; row <= w.lastRow; ++row)
      for (std::int64_t col = w.firstCol; col <= w.lastCol; ++col) {
        const double dx = double(col) - cx;
        const double dy = double(row) - cy;
        if (dx * dx + dy * dy > radius * radius) continue;
        const double f =
            patch[std::size_t(row - w.firstRow) * cols + std::size_t(col - w.firstCol)];
        if (!std::isfinite(f)) continue;
        const std::array<double, 4> basis = {dx * dx + dy * dy, dx, dy, 1.0};
        for (std::size_t a = 0; a < 4; ++a) {
          for (std::size_t b = 0; b < 4; ++b) m[a][b] += basis[a] * basis[b];
          m[a][4] += basis[a] * f;
        }
      }
    std::array<double, 4> x{};
    if (!Solve4(m, &x) || !(x[0] > 0.0)) return;
    const double nx = cx - x[1] / (2.0 * x[0]);
    const double ny = cy - x[2] / (2.0 * x[0]);
    if (!std::isfinite(nx) || !std::isfinite(ny) || std::hypot(nx - v.x, ny - v.y) > radius - 1.5)
      return;
    const bool settled = std::hypot(nx - cx, ny - cy) < 1e-6;
    cx = nx;
    cy = ny;
    if (settled) break;
  }
  v.x = cx;
  v.y = cy;
}

template <class Policy>
void Search<Policy>::Prepare(std::int64_t firstRow, std::int64_t finishFrom) {
  first_ = firstRow;
  finishFrom_ = finishFrom;
  m_.cells.clear();
  m_.groupPieces.clear();
  m_.others.clear();
  m_.carried.clear();
  m_.rowStart.assign(std::size_t(height_), 0);
  const std::size_t w = std::size_t(width_);
  const std::size_t ring = std::size_t(depth_) * w;
  Rows().resize(ring);
  m_.exponents.resize(ring);
  m_.darkRows.assign(std::size_t(depth_), 0);
  m_.wordsAcross.resize(ring);
  m_.wordsDown.resize(ring);
  m_.halfAcross.resize(ring);
  m_.halfDown.resize(ring);
  m_.charges.resize(ring);
  m_.halfCount.resize(ring);
  m_.nearSides.resize(ring);
  m_.anyHalf.assign(std::size_t(depth_), 0);
  if (judge_) {
    m_.amplitudes.resize(w);
    m_.rowMax.resize(ring);
  }
  m_.label.assign(std::size_t(cellColumns_), -1);
  m_.previousLabel.assign(std::size_t(cellColumns_), -1);
  m_.labelled.clear();
  m_.previousLabelled.clear();
  InputRow().resize(w);
}

// Rows from first_ on, each read and worked out, until keepReading(r) says no before row r or
// the last row has come in. False when the reader stopped the search (or the other band's did).
template <class Policy>
template <typename KeepReading>
bool Search<Policy>::ReadRows(KeepReading keepReading) {
  std::vector<Input>& input = InputRow();
  for (std::int64_t r = first_; r < height_ && keepReading(r); ++r) {
    // Complex rows are read straight into the ring.
    Input* into;
    if constexpr (std::is_same_v<Input, Sample>)
      into = Row(r);
    else
      into = input.data();
    if ((stop_ != nullptr && stop_->load(std::memory_order_relaxed)) || !reader_(r, into)) {
      if (stop_ != nullptr) stop_->store(true, std::memory_order_relaxed);
      return false;
    }
    m_.darkRows[Slot(r)] = Policy::TakeRow(into, width_, Row(r), m_.exponents.data() + At(r));
    Arrive(r);
    if (afterFinish_ && r - lag_ >= finishFrom_) afterFinish_(r - lag_);
  }
  return true;
}

// After the last row: its horizontal edges have their neighbour above only; then the cell rows
// not yet finished, and the groups that reach the last row.
template <class Policy>
void Search<Policy>::FinishLastRows() {
  HalfTurnsAcross(height_ - 1);
  for (std::int64_t c = std::max(finishFrom_, height_ - lag_); c <= height_ - 2; ++c) Finish(c);
  m_.rowStart[std::size_t(height_ - 1)] = m_.cells.size();
  m_.groups.clear();
  m_.groups.swap(m_.carried);
  CloseGroups(true);
}

// Over a large field whose rows can be read from two threads at once, the upper and the lower
// half are searched side by side, each on a processor, and their vortices put together as one
// search over the whole field would have listed them. The seam must lie where no group of cells
// crosses: below a cell row that has no cell of a group (lines of zeros, samples without phase).
// The lower band begins a few rows above the middle to have the rows and edges around it, finds
// the first such cell row from the middle on, and keeps what lies below it; the upper band
// finishes down to that row. Where there is none, the upper band goes on to the end alone.
// Returns false when the reader stopped the search.
template <class Policy>
bool Search<Policy>::RunInBands(VortexSearchMemory& lowerMemory) {
  const std::int64_t middle = height_ / 2;
  Search lower(lowerMemory, width_, height_, reader_, threshold_);
  lower.Prepare(std::max<std::int64_t>(0, middle - 3 - reach_), middle - 1);
  Prepare(0, 0);
  std::atomic<bool> stopped{false};
  stop_ = &stopped;
  lower.stop_ = &stopped;

  // The seam, once the lower band has found it: the first cell row the lower band keeps
  // (height_ where no cell row will do).
  struct Seam {
    std::mutex mutex;
    std::condition_variable found;
    std::int64_t row = -1;
    std::size_t cellsFrom = 0;   // where the kept cells begin in the lower band's
    std::size_t groupsFrom = 0;  // and its groups' vortices
  } seam;
  auto settle = [&seam](std::int64_t row, std::size_t cells, std::size_t groups) {
    {
      const std::lock_guard<std::mutex> lock(seam.mutex);
      if (seam.row >= 0) return;
      seam.row = row;
      seam.cellsFrom = cells;
      seam.groupsFrom = groups;
    }
    seam.found.notify_all();
  };

  bool lowerRead = false;
  std::exception_ptr failure;  // what the lower band threw, thrown again here
  std::thread worker;
  try {
    worker = std::thread([&] {
      try {
        ZeroPlacer placer(width_, height_, false);
        lower.placer_ = &placer;
        // A group that runs on for this many cell rows past the middle (a line of zeros down
        // the field, a dark stripe) leaves the field to the upper band.
        constexpr std::int64_t kSeamSearch = 64;
        bool settled = false;
        lower.afterFinish_ = [&](std::int64_t c) {
          if (settled) return;
          if (lower.m_.carried.empty()) {
            settle(c + 1, lower.m_.cells.size(), lower.m_.groupPieces.size());
            settled = true;
          } else if (c + 1 - middle >= kSeamSearch) {
            settle(height_, 0, 0);
            settled = true;
          }
        };
        lowerRead = lower.ReadRows([&](std::int64_t) {
          const std::lock_guard<std::mutex> lock(seam.mutex);
          return seam.row < height_;
        });
        bool kept = false;
        {
          const std::lock_guard<std::mutex> lock(seam.mutex);
          kept = seam.row >= 0 && seam.row < height_;
        }
        if (lowerRead && kept) {
          lower.FinishLastRows();
          placer.Flush(lower.m_.cells);
          // The seeds of the rows that look only at rows this band keeps.
          lower.MarkSeeds(std::min(height_ - 1, seam.row + 2), height_ - 1);
        }
        lower.placer_ = nullptr;
      } catch (...) {
        failure = std::current_exception();
        stopped.store(true);
      }
      settle(height_, 0, 0);
    });
  } catch (const std::system_error&) {
    stop_ = nullptr;
    return Sequential();
  }
  struct Joined {
    std::thread& thread;
    std::atomic<bool>& stopped;
    ~Joined() {
      stopped.store(true);
      if (thread.joinable()) thread.join();
    }
  } joined{worker, stopped};

  ZeroPlacer placer(width_, height_, false);
  placer_ = &placer;
  std::int64_t last = middle - 1 + lag_;  // the last row needed, while the seam is not known
  bool known = false;
  bool read = ReadRows([&](std::int64_t r) {
    if (r <= last) return true;
    if (!known) {
      std::unique_lock<std::mutex> lock(seam.mutex);
      seam.found.wait(lock, [&] { return seam.row >= 0; });
      known = true;
      last = seam.row >= height_ ? height_ : seam.row - 1 + lag_;
    }
    return r <= last;
  });
  const bool alone = known && seam.row >= height_;
  if (read && alone) FinishLastRows();
  placer.Flush(m_.cells);
  placer_ = nullptr;
  stop_ = nullptr;
  if (read && alone) MarkSeeds(0, height_ - 1);
  if (read && known && !alone) {
    // This band's seeds while the lower band finishes.
    m_.rowStart[std::size_t(seam.row)] = m_.cells.size();
    MarkSeeds(0, seam.row);
  }
  if (!read || alone) stopped.store(true);
  worker.join();
  if (failure) std::rethrow_exception(failure);
  if (!read) return false;
  if (alone) return true;
  if (!lowerRead) return false;
  if (!known) return Sequential();  // (the rows ran out before the seam was needed)
  // Both bands see the same cells around the seam, so no group of this band reaches it either.
  if (!m_.carried.empty()) return Sequential();
  // The lower band's cells from the seam on, and the vortices of its groups, after these.
  const std::size_t offset = m_.cells.size();
  const std::vector<Piece>& cells = lower.m_.cells;
  m_.cells.insert(m_.cells.end(), cells.begin() + std::ptrdiff_t(seam.cellsFrom), cells.end());
  for (std::int64_t c = seam.row; c < height_; ++c)
    m_.rowStart[std::size_t(c)] = lower.m_.rowStart[std::size_t(c)] - seam.cellsFrom + offset;
  const std::vector<Piece>& groups = lower.m_.groupPieces;
  m_.groupPieces.insert(m_.groupPieces.end(), groups.begin() + std::ptrdiff_t(seam.groupsFrom),
                        groups.end());
  // The seeds of the two rows below the seam, which look across it.
  MarkSeeds(seam.row, std::min(height_ - 1, seam.row + 2));
  return true;
}

// The whole field as one band.
template <class Policy>
bool Search<Policy>::Sequential() {
  Prepare(0, 0);
  // Fitting the samples around each vortex is most of the work where vortices are dense; over a
  // large field it runs beside the reading of the rows.
  ZeroPlacer placer(width_, height_, Large() && std::thread::hardware_concurrency() > 1);
  placer_ = &placer;
  const bool read = ReadRows([](std::int64_t) { return true; });
  if (read) FinishLastRows();
  placer.Flush(m_.cells);
  placer_ = nullptr;
  if (read) MarkSeeds(0, height_ - 1);
  return read;
}

template <class Policy>
bool Search<Policy>::Run(std::vector<Vortex>* found, VortexSearchMemory* lowerMemory) {
  found->clear();
  m_.cells.clear();
  m_.groupPieces.clear();
  m_.others.clear();
  m_.carried.clear();
  if (width_ < 2 || height_ < 2) return true;
  // Two bands pay where each has many rows to read; below 2^19 cells they do not.
  constexpr std::int64_t kBandRows = 256;
  const bool bands = lowerMemory != nullptr && height_ >= kBandRows &&
                     double(cellColumns_) * double(height_ - 1) >= double(1 << 19) &&
                     std::thread::hardware_concurrency() > 1;
  const bool read = bands ? RunInBands(*lowerMemory) : Sequential();
  if (!read) {
    m_.cells.clear();
    m_.groupPieces.clear();
    return false;
  }
  GatherCores(bands ? lowerMemory : nullptr);
  // In order of y, then x: the cells of each cell row lie within it, so each row is put in order
  // on its own; the others are merged in, and what a row's edge leaves out of order is mended.
  auto before = [](const Vortex& a, const Vortex& b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.charge < b.charge;
  };
  const std::vector<Piece>& cells = m_.cells;
  std::vector<Vortex>& others = m_.others;
  std::sort(others.begin(), others.end(), before);
  found->reserve(cells.size() + others.size());
  found->resize(cells.size());
  // Cell rows from firstRow to endRow - 1, each into its place in the list.
  auto listRows = [&](std::size_t firstRow, std::size_t endRow,
                      std::vector<std::uint32_t>& buckets) {
    for (std::size_t row = firstRow; row < endRow; ++row) {
      const std::size_t first = m_.rowStart[row];
      const std::size_t n = m_.rowStart[row + 1] - first;
      Vortex* out = found->data() + first;
      auto place = [&](std::size_t k) {
        return Vortex{cells[k].placeX, cells[k].placeY, int(cells[k].charge)};
      };
      if (n >= 16) {
        // The places spread over the row's height: sorted into as many bands of y as there are
        // vortices, the row is nearly in order, and the insertion below finishes it.
        buckets.assign(n + 1, 0);
        const double bandsOfY = double(n);
        auto band = [&](std::size_t k) {
          const double at = (cells[k].placeY - double(row)) * bandsOfY;
          return at >= 0.0 ? std::min(n - 1, std::size_t(at)) : std::size_t(0);
        };
        for (std::size_t k = first; k < first + n; ++k) ++buckets[band(k) + 1];
        for (std::size_t b = 1; b <= n; ++b) buckets[b] += buckets[b - 1];
        for (std::size_t k = first; k < first + n; ++k) out[buckets[band(k)]++] = place(k);
      } else {
        for (std::size_t k = 0; k < n; ++k) out[k] = place(first + k);
      }
      for (std::size_t k = 1; k < n; ++k) {
        const Vortex v = out[k];
        std::size_t j = k;
        for (; j > 0 && before(v, out[j - 1]); --j) out[j] = out[j - 1];
        out[j] = v;
      }
    }
  };
  const std::size_t cellRows = m_.rowStart.size() - 1;
  const std::size_t half = bands ? cellRows / 2 : cellRows;
  if (half < cellRows)
    BothAtOnce([&] { listRows(0, half, m_.buckets); },
               [&] { listRows(half, cellRows, m_.lowerBuckets); });
  else
    listRows(0, cellRows, m_.buckets);
  if (!others.empty()) {
    // Merged in from the end, in place; of equal ones, the cells' come first.
    std::size_t i = found->size();
    std::size_t j = others.size();
    found->resize(i + j);
    Vortex* all = found->data();
    for (std::size_t k = i + j; j > 0;) {
      if (i > 0 && before(others[j - 1], all[i - 1]))
        all[--k] = all[--i];
      else
        all[--k] = others[--j];
    }
  }
  for (std::size_t k = 1; k < found->size(); ++k)
    for (std::size_t j = k; j > 0 && before((*found)[j], (*found)[j - 1]); --j)
      std::swap((*found)[j], (*found)[j - 1]);
  return true;
}

}  // namespace

bool ParseVortexThreshold(std::string_view text, VortexThreshold* threshold, std::string* error) {
  auto fail = [&](const std::string& reason) {
    *error = "\"" + std::string(text) + "\": " + reason;
    return false;
  };
  const std::size_t comma = text.find(',');
  const std::string_view fractionText = text.substr(0, comma);
  VortexThreshold parsed;
  const char* end = fractionText.data() + fractionText.size();
  auto [ptr, ec] = std::from_chars(fractionText.data(), end, parsed.minAmplitude);
  if (fractionText.empty() || ec != std::errc() || ptr != end || !(parsed.minAmplitude >= 0.0) ||
      parsed.minAmplitude > 1.0)
    return fail("the fraction must be a number from 0 to 1, as in 0.1 or 0.1,11");
  if (comma != std::string_view::npos) {
    const std::string_view windowText = text.substr(comma + 1);
    const char* windowEnd = windowText.data() + windowText.size();
    auto [wptr, wec] = std::from_chars(windowText.data(), windowEnd, parsed.window);
    if (windowText.empty() || wec != std::errc() || wptr != windowEnd || parsed.window < 1 ||
        parsed.window > kMaxVortexWindow || parsed.window % 2 == 0)
      return fail("the window must be an odd number of samples from 1 to " +
                  std::to_string(kMaxVortexWindow));
  }
  *threshold = parsed;
  return true;
}

VortexFinder::VortexFinder() : memory_(std::make_unique<VortexSearchMemory>()) {}
VortexFinder::~VortexFinder() = default;

bool VortexFinder::Find(std::int64_t width, std::int64_t height, const ComplexRowReader& rows,
                        const VortexThreshold& threshold, RowAccess access) {
  VortexSearchMemory* lower = nullptr;
  if (access == RowAccess::kConcurrent) {
    if (!memory_->lower) memory_->lower = std::make_unique<VortexSearchMemory>();
    lower = memory_->lower.get();
  }
  return Search<ComplexPolicy>(*memory_, width, height, rows, threshold).Run(&found_, lower);
}

bool VortexFinder::Find(std::int64_t width, std::int64_t height, const SampleRowReader& rows,
                        const VortexThreshold& threshold) {
  return Search<MapPolicy>(*memory_, width, height, rows, threshold).Run(&found_);
}

const std::vector<Vortex>& VortexFinder::Find(const ApSample* samples, int columns,
                                              int columnStride, int lastCol, int lastRow,
                                              const VortexThreshold& threshold) {
  found_.clear();
  if (samples == nullptr || lastCol <= 0 || lastRow <= 0 || lastCol >= columns ||
      lastCol >= kMaxGrid || lastRow >= kMaxGrid || lastRow >= columnStride)
    return found_;
  // The grid holds columns one after the other: the finder reads them as rows, of the field
  // mirrored about its diagonal, whose vortices are those of the field with x and y swapped and
  // their charges the other way round.
  const SampleRowReader columnReader = [&](std::int64_t column, ApSample* out) {
    std::copy_n(samples + std::size_t(column) * std::size_t(columnStride), lastRow + 1, out);
    return true;
  };
  Find(lastRow + 1, lastCol + 1, columnReader, threshold);
  for (Vortex& v : found_) v = {v.y, v.x, -v.charge};
  std::sort(found_.begin(), found_.end(), [](const Vortex& a, const Vortex& b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.charge < b.charge;
  });
  return found_;
}

const std::vector<Vortex>& VortexFinder::Find(const FieldGrid& grid, int lastCol, int lastRow,
                                              const VortexThreshold& threshold) {
  return Find(grid.Data(), grid.Width(), grid.Height(), lastCol, lastRow, threshold);
}

bool FindVortices(std::int64_t width, std::int64_t height, const ComplexRowReader& rows,
                  const VortexThreshold& threshold, std::vector<Vortex>* found) {
  VortexSearchMemory memory;
  return Search<ComplexPolicy>(memory, width, height, rows, threshold).Run(found);
}

bool FindVortices(std::int64_t width, std::int64_t height, const SampleRowReader& rows,
                  const VortexThreshold& threshold, std::vector<Vortex>* found) {
  VortexSearchMemory memory;
  return Search<MapPolicy>(memory, width, height, rows, threshold).Run(found);
}

std::vector<Vortex> FindVortices(const ApSample* samples, int columns, int columnStride,
                                 int lastCol, int lastRow, const VortexThreshold& threshold) {
  VortexFinder finder;
  return finder.Find(samples, columns, columnStride, lastCol, lastRow, threshold);
}

std::vector<Vortex> FindVortices(const FieldGrid& grid, int lastCol, int lastRow,
                                 const VortexThreshold& threshold) {
  return FindVortices(grid.Data(), grid.Width(), grid.Height(), lastCol, lastRow, threshold);
}

std::vector<Vortex> FindVortices(const LegendGrid& grid, int lastCol, int lastRow,
                                 const VortexThreshold& threshold) {
  return FindVortices(grid.front().data(), kLegendSize, kLegendSize, lastCol, lastRow, threshold);
}

void FindVorticesOneStepAtATime(bool on) { oneStepAtATime.store(on); }

Vortex ToInputSamples(const Vortex& vortex, float scaleX, float scaleY) {
  return {vortex.x * double(scaleX), vortex.y * double(scaleY), vortex.charge};
}

Vortex ToDisplay(const Vortex& vortex, float scaleX, float scaleY) {
  return {vortex.x / double(scaleX), vortex.y / double(scaleY), vortex.charge};
}

}  // namespace orvanel
