#include "model/SampleConversion.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// The conversion's two passes over the samples run on 32-byte vectors where the processor has
// them.
#include "platform/VectorClones.h"

namespace orvanel {

namespace {

constexpr double kFullAmplitude = 255.0;
constexpr double kHalfTurnSteps = kPhaseSteps / 2;
// Components are scaled by 2^-10 when |z| or 255 * M would leave the double range (|z| is at
// most sqrt(2) times the largest double, and 255 sqrt(2) < 2^10); a power of two keeps every
// ratio |z| / M as it was.
constexpr int kRangeShift = -10;

// ---------------------------------------------------------------------------------------------
// The definition: the library's hypot and atan2 for every sample.

std::uint8_t PhaseStep(std::complex<double> z) {
  // atan2 of a signed zero pair would give +-pi; a sample of no amplitude has phase 0.
  if (z.real() == 0.0 && z.imag() == 0.0) return 0;
  const double arg = std::atan2(z.imag(), z.real());
  long long step = Round((arg * kHalfTurnSteps) / kPi) % kPhaseSteps;
  if (step < 0) step += kPhaseSteps;
  return static_cast<std::uint8_t>(step);
}

std::uint8_t AmplitudeStep(double magnitude, double largest) {
  return static_cast<std::uint8_t>(largest == 0.0 ? 0
                                                  : Round((kFullAmplitude * magnitude) / largest));
}

// 255 |z| / M in single precision, for the scales.
float ScaledMagnitude(double magnitude, double largest) {
  return largest == 0.0 ? 0.0f : static_cast<float>(kFullAmplitude * (magnitude / largest));
}

// A sample the fast way left to the library: its steps and its scaled magnitude.
void ByLibrary(std::complex<double> s, double largest, ApSample* sample, float* magnitude) {
  const double m = std::hypot(s.real(), s.imag());
  *sample = ApSample{AmplitudeStep(m, largest), PhaseStep(s)};
  *magnitude = ScaledMagnitude(m, largest);
}

// The refusal of the first NaN or infinite sample of display row y, if it has one.
Status RowIsFinite(const PickedSamples& source, int y, const DisplayPicking& picking,
                   const std::string& sourceName) {
  for (int x = 0; x < picking.ShownCols(); ++x) {
    const std::complex<double> s = source.At(x, y);
    if (std::isfinite(s.real()) && std::isfinite(s.imag())) continue;
    const bool nan = std::isnan(s.real()) || std::isnan(s.imag());
    return Refuse(sourceName, "the sample at row " +
                                  std::to_string(picking.rowIndex[std::size_t(y)]) + ", column " +
                                  std::to_string(picking.colIndex[std::size_t(x)]) + " is " +
                                  (nan ? "NaN" : "infinite"));
  }
  return {};
}

// Every sample by the library, once every shown sample is known to be finite. Returns the
// largest magnitude shown, in the input's unit.
double ConvertByLibrary(const PickedSamples& source, const DisplayPicking& picking,
                        LoadedField* out) {
  const int shownCols = picking.ShownCols();
  const int shownRows = picking.ShownRows();
  std::vector<double> magnitude(std::size_t(shownCols) * std::size_t(shownRows));
  auto measure = [&](int shift) {
    double largest = 0.0;
    for (int x = 0; x < shownCols; ++x)
      for (int y = 0; y < shownRows; ++y) {
        const std::complex<double> s = source.At(x, y);
        const double m = shift == 0
                             ? std::hypot(s.real(), s.imag())
                             : std::hypot(std::ldexp(s.real(), shift), std::ldexp(s.imag(), shift));
        magnitude[std::size_t(x) * std::size_t(shownRows) + std::size_t(y)] = m;
        if (m > largest) largest = m;
      }
    return largest;
  };
  double largest = measure(0);
  double given = picking.amplitudeScale;
  int shift = 0;
  if (std::max(largest, given) > std::numeric_limits<double>::max() / kFullAmplitude) {
    shift = kRangeShift;
    largest = measure(shift);
    given = std::ldexp(given, shift);
  }
  const double shownPeak = std::ldexp(largest, -shift);
  largest = std::max(largest, given);

  const std::size_t gridRows = std::size_t(out->samples.Height());
  out->magnitudes.resize(std::size_t(out->samples.Width()) * gridRows);
  for (int x = 0; x < shownCols; ++x)
    for (int y = 0; y < shownRows; ++y) {
      const double m = magnitude[std::size_t(x) * std::size_t(shownRows) + std::size_t(y)];
      out->samples[std::size_t(x)][std::size_t(y)] =
          ApSample{AmplitudeStep(m, largest), PhaseStep(source.At(x, y))};
      out->magnitudes[std::size_t(x) * gridRows + std::size_t(y)] = ScaledMagnitude(m, largest);
    }
  return shownPeak;
}

// ---------------------------------------------------------------------------------------------
// The fast way to the same bytes. The largest magnitude M comes from the squares re^2 + im^2 in
// double precision, with the library's hypot for the few samples that could be the largest.
// Each sample's components are then scaled by 255 / M and taken to single precision, where a
// vector holds twice as many and the square root and the quotient cost a fraction of theirs in
// double: its amplitude is the square root of the sum of their squares, its phase comes from a
// polynomial. A sample whose amplitude or phase lies within a margin of a rounding half, or
// whose scaled components are too faint for single precision, is done by the library.
//
// The fast amplitude against the library's Round((255 hypot(z)) / M), whose own error is a few
// ulps of 255 times 2^-53. Scaling the components rounds each by 2^-53 and taking them to
// single precision by 2^-24 (relative; the smaller one, if subnormal, by 2^-150 against a
// larger one of at least 2^-60); each square adds 2^-24 to twice that, their sum 2^-24, the
// square root halves the lot and adds 2^-24: 3 * 2^-24 of at most 255, 4.6e-5. Adding the half
// rounds by at most 2^-17 below 256, 7.6e-6. kAmplitudeMargin, 2.4e-4, leaves a factor of 4.
constexpr float kAmplitudeMargin = 0x1p-12f;
// The fast phase, in steps of pi / 120 (120 / pi steps a radian), against the library's
// arctangent, which is within a few ulps of 120 steps. The components' roundings turn z by at
// most half their difference, 2^-24 rad: 2.3e-6 steps. Near the half octant the quotient
// (least - most) / (least + most) is off by three roundings, 3 * 2^-24 of at most 0.4143, and
// the arctangent's slope is at most 1: 2.9e-6 steps. The polynomial's coefficients and its
// evaluation in single precision: its inner sum, below 38.2, by about 125 * 2^-24, times t up to
// 0.4143, plus the product's rounding of 16 * 2^-24: 4.1e-6 steps; the polynomial itself is
// within 4.1e-8 steps of the arctangent (see kAtanSteps). The sum with the whole steps, below
// 512, rounds by at most 2^-16: 1.5e-5 steps. In all 2.5e-5; kPhaseMargin, 1.2e-4, leaves a
// factor of 4.9. The fraction of a sum above 1 is exact.
constexpr float kPhaseMargin = 0x1p-13f;
// A scaled component keeps its precision in single precision down to 2^-126: a sample whose
// larger scaled component is below 2^-60 (amplitude 0, a phase that the float could lose) is
// the library's, and its square stays a normal number.
constexpr float kLeastSingleComponent = 0x1p-60f;
// Where re^2 + im^2 neither overflows nor loses digits to underflow (z = 0 aside).
constexpr double kLeastSafeSquare = 0x1p-1000;
constexpr double kMostSafeSquare = 0x1p1000;
// Every safe sample but 0 has a magnitude above this; below it, 255 / M could leave the range.
constexpr double kLeastSafeMagnitude = 0x1p-501;
// A sample whose fast square magnitude is below this fraction of the largest one cannot be
// the largest by the library's hypot: 1 - 2^-40 is far beyond the few ulps between the two.
constexpr double kLargestCandidate = 1.0 - 0x1p-40;

// tan(pi / 8): above it an octant's quotient t is turned into (t - 1) / (t + 1), pi / 4 lower.
constexpr double kTanEighth = 0.41421356237309504880;
constexpr double kEighthTurnSteps = kPhaseSteps / 8.0;
constexpr double kQuarterTurnSteps = kPhaseSteps / 4.0;
// atan(t) * 120 / pi = t * (c0 + c1 t^2 + ... + c5 t^10) for |t| <= 0.4143: the interpolant at
// the 12 Chebyshev nodes of [-0.4143, 0.4143]. Its error is at most 2/12 (0.4143 / 2)^12 rad,
// since no derivative of atan of order 12 exceeds 11! in size: below 1.1e-9 rad, 4.1e-8 steps.
constexpr double kAtanSteps[] = {0x1.3193d66b9796bp+5, -0x1.976fb35b3d4b3p+3,
                                 0x1.e8e126f02447fp+2, -0x1.5c19e8efc60d9p+2,
                                 0x1.0262043cbad86p+2, -0x1.2697bc1961549p+1};

// Bitwise operators rather than && and ||, so that the loops below have no branches.
bool IsSafe(double re, double im, double square) {
  return ((square >= kLeastSafeSquare) & (square <= kMostSafeSquare)) | ((re == 0.0) & (im == 0.0));
}

// offset + arg(z) * 120 / pi, arg in (-pi, pi] and 0 for z = 0, in the precision of T. The
// octant's reduction (pi/4 up for an upper half-octant, pi/2 minus for a steep z, pi minus on
// the left, negated below) folds into a whole number of steps and a sign, both known from
// comparisons of the components, so that the chain of operations each waiting for the last is
// only the quotient and the polynomial, evaluated in two halves side by side. Every operation
// runs whatever the comparisons say, on operands that they choose: the compiler then need not
// keep an operation that could raise a floating-point flag behind a branch, and the loops that
// call this stay on vectors.
template <typename T>
inline T FastPhaseSteps(T re, T im, T offset) {
  const T ax = std::fabs(re);
  const T ay = std::fabs(im);
  const T least = std::min(ax, ay);
  const T most = std::max(ax, ay);
  const bool upper = least > T(kTanEighth) * most;
  const bool steep = ay > ax;
  const bool left = re < T(0);
  const bool below = im < T(0);
  const T eighth = upper ? T(kEighthTurnSteps) : T(0);
  const T octant = (steep ? T(kQuarterTurnSteps) : T(0)) + (steep ? -eighth : eighth);
  const T half = (left ? T(kHalfTurnSteps) : T(0)) + (left ? -octant : octant);
  const T base = below ? -half : half;
  const T sign = (steep != left) != below ? T(-1) : T(1);
  // x - 0 and x + 0 are x, so the chosen operand leaves the quotient as it would be.
  const T num = least - (upper ? most : T(0));
  const T den = most + (upper ? least : T(0));
  const T t = sign * num / (den > T(0) ? den : T(1));
  const T u = t * t;
  const T u2 = u * u;
  const T low = T(kAtanSteps[0]) + T(kAtanSteps[1]) * u;
  const T high =
      (T(kAtanSteps[2]) + T(kAtanSteps[3]) * u) + u2 * (T(kAtanSteps[4]) + T(kAtanSteps[5]) * u);
  return (offset + base) + t * (low + u2 * high);
}

// The largest square magnitude of the safe samples of a row of n (re, im) pairs. False when
// some sample is not safe (NaN and infinity among them).
ORVANEL_VECTOR_CLONES bool RowLargestSquare(const double* pairs, int n, double* largest) {
  // Squares are never negative, and the bits of such doubles order as they do: an integer
  // maximum runs on vectors where a floating-point one would have to keep its order.
  std::int64_t most = 0;
  unsigned unsafe = 0;
  for (int x = 0; x < n; ++x) {
    const double re = pairs[2 * x];
    const double im = pairs[2 * x + 1];
    const double square = re * re + im * im;
    const bool safe = IsSafe(re, im, square);
    unsafe |= !safe;
    most = std::max(most, safe ? std::bit_cast<std::int64_t>(square) : 0);
  }
  *largest = std::bit_cast<double>(most);
  return unsafe == 0;
}

// The fast steps of a row of n (re, im) pairs, scale = 255 / M: per sample the amplitude in bits
// 0-7, the phase in bits 8-15, and kByLibrary where the library decides. Every sample's scaled
// components are at most 255 and a little, since M is the largest magnitude. One word per
// sample keeps the loop on as many lanes as a vector holds floats. True when some sample needs
// the library. magnitudes gets each sample's 255 |z| / M in single precision, for the scales.
constexpr std::uint32_t kByLibrary = 1u << 16;
ORVANEL_VECTOR_CLONES bool FastRowSteps(const double* pairs, int n, double scale,
                                        std::uint32_t* steps, float* magnitudes) {
  std::uint32_t any = 0;
  for (int x = 0; x < n; ++x) {
    const double re = pairs[2 * x];
    const double im = pairs[2 * x + 1];
    const auto sx = static_cast<float>(re * scale);
    const auto sy = static_cast<float>(im * scale);
    // A zero sample is done here (amplitude 0, phase 0); any other faint one by the library.
    const std::uint32_t zero = (re == 0.0) & (im == 0.0);
    const std::uint32_t faint = std::max(std::fabs(sx), std::fabs(sy)) < kLeastSingleComponent;
    // Amplitude and phase plus a half, so that truncation rounds them and the distance to the
    // rounding half is the distance of the fraction from 0 or 1.
    const float magnitude = std::sqrt(sx * sx + sy * sy);
    magnitudes[x] = magnitude;
    const float a = magnitude + 0.5f;
    const auto wholeA = static_cast<std::int32_t>(a);
    const float fractionA = a - static_cast<float>(wholeA);
    // The phase plus two turns and a half: from 120.5 to 360.5 steps.
    const float p = FastPhaseSteps<float>(sx, sy, float(kPhaseSteps) + 0.5f);
    const auto wholeP = static_cast<std::int32_t>(p);
    const float fractionP = p - static_cast<float>(wholeP);
    const std::uint32_t near = (fractionA < kAmplitudeMargin) |
                               (fractionA > 1.0f - kAmplitudeMargin) | (fractionP < kPhaseMargin) |
                               (fractionP > 1.0f - kPhaseMargin);
    const std::uint32_t library = ((faint & ~zero) | near) * kByLibrary;
    const auto phase =
        static_cast<std::uint32_t>(wholeP >= kPhaseSteps ? wholeP - kPhaseSteps : wholeP);
    steps[x] = static_cast<std::uint32_t>(wholeA) | phase << 8 | library;
    any |= library;
  }
  return any != 0;
}

// The picked samples of a grid, [x][y].
class GridSource final : public PickedSamples {
 public:
  GridSource(const ComplexGrid& z, int cols) : z_(z), cols_(cols) {}
  std::complex<double> At(int x, int y) const override {
    return z_[std::size_t(x)][std::size_t(y)];
  }
  const double* Row(int y, double* buffer) const override {
    for (int x = 0; x < cols_; ++x) {
      const std::complex<double> s = At(x, y);
      buffer[2 * x] = s.real();
      buffer[2 * x + 1] = s.imag();
    }
    return buffer;
  }

 private:
  const ComplexGrid& z_;
  int cols_;
};

// The complex mean of the samples under each display pixel, summed row by row in the order they
// are read. A sum that leaves the double range is done again with each sample divided first.
std::unique_ptr<ComplexGrid> MeanGrid(const PickedSamples& source, const DisplayPicking& picking) {
  const int shownCols = picking.cols.shown;
  const int readCols = picking.ShownCols();
  auto means = std::make_unique<ComplexGrid>(shownCols, picking.rows.shown);
  std::vector<double> buffer(2 * std::size_t(readCols));
  std::vector<std::complex<double>> sums(static_cast<std::size_t>(shownCols));
  for (int k = 0; k < picking.rows.shown; ++k) {
    const int firstRow = picking.rows.block[std::size_t(k)];
    const int endRow = picking.rows.block[std::size_t(k) + 1];
    std::fill(sums.begin(), sums.end(), std::complex<double>());
    for (int r = firstRow; r < endRow; ++r) {
      const double* row = source.Row(r, buffer.data());
      for (int j = 0; j < shownCols; ++j) {
        std::complex<double> sum = sums[std::size_t(j)];
        for (int c = picking.cols.block[std::size_t(j)]; c < picking.cols.block[std::size_t(j) + 1];
             ++c)
          sum += std::complex<double>(row[2 * c], row[2 * c + 1]);
        sums[std::size_t(j)] = sum;
      }
    }
    for (int j = 0; j < shownCols; ++j) {
      const int cols = picking.cols.block[std::size_t(j) + 1] - picking.cols.block[std::size_t(j)];
      const double count = double(cols) * double(endRow - firstRow);
      std::complex<double> mean = sums[std::size_t(j)] / count;
      if (!std::isfinite(mean.real()) || !std::isfinite(mean.imag())) {
        mean = {};
        for (int r = firstRow; r < endRow; ++r)
          for (int c = picking.cols.block[std::size_t(j)];
               c < picking.cols.block[std::size_t(j) + 1]; ++c)
            mean += source.At(c, r) / count;
      }
      (*means)[std::size_t(j)][std::size_t(k)] = mean;
    }
  }
  return means;
}

void SizeToGrid(const DisplayPicking& picking, LoadedField* out) {
  out->samples.Resize(picking.gridWidth, picking.gridHeight);
}

// The fast conversion of a grid held column by column, [x][y] as the store holds the display:
// a column of the grid is a line of (re, im) pairs and a column of the store a line of samples,
// so both are read and written in memory order (a grid taken row by row would be read across
// its columns). The same operations on every sample as row by row, and the largest magnitude
// does not depend on the order, so the bytes are the same. False, *out untouched, when some
// shown sample is not safe (NaN, infinity, a square beyond the double range): the row-by-row
// conversion then names the first bad sample in the array's own order, or takes the library's
// way.
bool ConvertGridColumns(const ComplexGrid& z, const DisplayPicking& picking, LoadedField* out) {
  const int shownCols = picking.ShownCols();
  const int shownRows = picking.ShownRows();
  const auto column = [&z](int x) { return reinterpret_cast<const double*>(z[std::size_t(x)]); };
  std::vector<double> columnLargest(static_cast<std::size_t>(shownCols));
  double largestSquare = 0.0;
  for (int x = 0; x < shownCols; ++x) {
    if (!RowLargestSquare(column(x), shownRows, &columnLargest[std::size_t(x)])) return false;
    largestSquare = std::max(largestSquare, columnLargest[std::size_t(x)]);
  }
  // The largest magnitude by the library, among the few samples that could have it.
  const double candidate = largestSquare * kLargestCandidate;
  double largest = 0.0;
  for (int x = 0; x < shownCols && largestSquare > 0.0; ++x) {
    if (columnLargest[std::size_t(x)] < candidate) continue;
    const double* pairs = column(x);
    for (int y = 0; y < shownRows; ++y) {
      const double re = pairs[2 * y];
      const double im = pairs[2 * y + 1];
      if (re * re + im * im >= candidate) largest = std::max(largest, std::hypot(re, im));
    }
  }

  // A scale given for the whole stack, never below the samples' own largest magnitude.
  const double shownPeak = largest;
  largest = std::max(largest, picking.amplitudeScale);

  SizeToGrid(picking, out);
  const double scale = largest >= kLeastSafeMagnitude ? kFullAmplitude / largest : 0.0;
  const std::size_t gridRows = std::size_t(out->samples.Height());
  out->magnitudes.resize(std::size_t(out->samples.Width()) * gridRows);
  std::vector<std::uint32_t> steps(static_cast<std::size_t>(shownRows));
  for (int x = 0; x < shownCols; ++x) {
    float* magnitudes = &out->magnitudes[std::size_t(x) * gridRows];
    const bool byLibrary = FastRowSteps(column(x), shownRows, scale, steps.data(), magnitudes);
    ApSample* samples = out->samples[std::size_t(x)].data();
    for (int y = 0; y < shownRows; ++y)
      samples[y] = ApSample{static_cast<std::uint8_t>(steps[std::size_t(y)]),
                            static_cast<std::uint8_t>(steps[std::size_t(y)] >> 8)};
    if (!byLibrary) continue;
    for (int y = 0; y < shownRows; ++y) {
      if ((steps[std::size_t(y)] & kByLibrary) == 0) continue;
      ByLibrary(z[std::size_t(x)][std::size_t(y)], largest, &samples[y], &magnitudes[y]);
    }
  }
  FillExtent(picking, out);
  out->shownPeak = shownPeak;
  return true;
}

}  // namespace

void FillExtent(const DisplayPicking& picking, LoadedField* out) {
  out->lastCol = picking.cols.shown - 1;
  out->lastRow = picking.rows.shown - 1;
  out->scaleX = picking.cols.scale;
  out->scaleY = picking.rows.scale;
  out->inputCols = picking.cols.index;
  out->inputRows = picking.rows.index;
  out->inputWidth = picking.inputWidth;
  out->inputHeight = picking.inputHeight;
  out->mapHeader.reset();
  out->note.clear();
  out->stackFrames = 0;
  out->shownPeak = 0.0;
}

Status ConvertPicked(const PickedSamples& source, const DisplayPicking& picking,
                     const std::string& sourceName, LoadedField* out) {
  if (picking.mean) {
    // Every sample read is checked first, so that a refusal names the input's own sample.
    for (int y = 0; y < picking.ShownRows(); ++y)
      if (Status finite = RowIsFinite(source, y, picking, sourceName); !finite) return finite;
    const std::unique_ptr<ComplexGrid> means = MeanGrid(source, picking);
    DisplayPicking shown = picking;
    shown.colIndex = picking.cols.index;
    shown.rowIndex = picking.rows.index;
    shown.mean = false;
    return FillFromComplex(*means, shown, sourceName, out);
  }
  const int shownCols = picking.ShownCols();
  const int shownRows = picking.ShownRows();
  std::vector<double> bufferStore(2 * std::size_t(shownCols));
  double* buffer = bufferStore.data();

  std::vector<double> rowLargest(static_cast<std::size_t>(shownRows));
  std::vector<char> rowUnsafe(static_cast<std::size_t>(shownRows));
  double largestSquare = 0.0;
  bool anyUnsafe = false;
  // Row by row, so that the sample named is the first bad one in the array's own order.
  for (int y = 0; y < shownRows; ++y) {
    const double* row = source.Row(y, buffer);
    rowUnsafe[std::size_t(y)] = !RowLargestSquare(row, shownCols, &rowLargest[std::size_t(y)]);
    if (rowUnsafe[std::size_t(y)]) {
      if (Status finite = RowIsFinite(source, y, picking, sourceName); !finite) return finite;
      anyUnsafe = true;
    }
    largestSquare = std::max(largestSquare, rowLargest[std::size_t(y)]);
  }

  // The largest magnitude by the library, among the few samples that could have it and the
  // unsafe ones.
  const double candidate = largestSquare * kLargestCandidate;
  double largest = 0.0;
  for (int y = 0; y < shownRows; ++y) {
    const bool candidateRow = largestSquare > 0.0 && rowLargest[std::size_t(y)] >= candidate;
    if (!candidateRow && !rowUnsafe[std::size_t(y)]) continue;
    const double* row = source.Row(y, buffer);
    for (int x = 0; x < shownCols; ++x) {
      const double re = row[2 * x];
      const double im = row[2 * x + 1];
      const double square = re * re + im * im;
      if ((largestSquare > 0.0 && square >= candidate) || !IsSafe(re, im, square))
        largest = std::max(largest, std::hypot(re, im));
    }
  }
  // Magnitudes beyond the double range: the library's way with its scaled components.
  SizeToGrid(picking, out);
  const double shownPeak = largest;
  largest = std::max(largest, picking.amplitudeScale);
  if (anyUnsafe && largest > std::numeric_limits<double>::max() / kFullAmplitude) {
    const double peak = ConvertByLibrary(source, picking, out);
    FillExtent(picking, out);
    out->shownPeak = peak;
    return {};
  }

  const double scale = largest >= kLeastSafeMagnitude ? kFullAmplitude / largest : 0.0;
  // The steps of a block of rows, then the block's samples column by column: the store holds a
  // column's samples side by side, so that each column gets one short run of writes.
  constexpr int kBlock = 8;
  std::vector<std::uint32_t> stepStore(std::size_t(kBlock) * std::size_t(shownCols));
  std::vector<float> magnitudeStore(std::size_t(kBlock) * std::size_t(shownCols));
  auto steps = [&stepStore, shownCols](int k) {
    return stepStore.data() + std::size_t(k) * std::size_t(shownCols);
  };
  auto magnitudes = [&magnitudeStore, shownCols](int k) {
    return magnitudeStore.data() + std::size_t(k) * std::size_t(shownCols);
  };
  const std::size_t gridRows = std::size_t(out->samples.Height());
  std::array<bool, kBlock> byLibrary{};
  out->magnitudes.resize(std::size_t(out->samples.Width()) * gridRows);
  for (int y0 = 0; y0 < shownRows; y0 += kBlock) {
    const int rows = std::min(kBlock, shownRows - y0);
    for (int k = 0; k < rows; ++k)
      byLibrary[std::size_t(k)] =
          FastRowSteps(source.Row(y0 + k, buffer), shownCols, scale, steps(k), magnitudes(k));
    for (int x = 0; x < shownCols; ++x) {
      ApSample* column = &out->samples[std::size_t(x)][std::size_t(y0)];
      float* columnMagnitudes = &out->magnitudes[std::size_t(x) * gridRows + std::size_t(y0)];
      for (int k = 0; k < rows; ++k) {
        column[k] = ApSample{static_cast<std::uint8_t>(steps(k)[x]),
                             static_cast<std::uint8_t>(steps(k)[x] >> 8)};
        columnMagnitudes[k] = magnitudes(k)[x];
      }
    }
    for (int k = 0; k < rows; ++k) {
      if (!byLibrary[std::size_t(k)]) continue;
      for (int x = 0; x < shownCols; ++x) {
        if ((steps(k)[x] & kByLibrary) == 0) continue;
        ByLibrary(source.At(x, y0 + k), largest, &out->samples[std::size_t(x)][std::size_t(y0 + k)],
                  &out->magnitudes[std::size_t(x) * gridRows + std::size_t(y0 + k)]);
      }
    }
  }
  FillExtent(picking, out);
  out->shownPeak = shownPeak;
  return {};
}

DisplayPicking PickDisplay(std::uint64_t rows, std::uint64_t cols, const Viewport& viewport) {
  const Region region = ShownRegion(viewport, rows, cols);
  int shownCols = 0, shownRows = 0;
  ShownPixels(viewport, region.width, region.height, &shownCols, &shownRows);
  const bool mean = viewport.reduce == Reduce::kMean;
  DisplayPicking p;
  p.cols = PickAxis(region.x, region.width, shownCols, mean);
  p.rows = PickAxis(region.y, region.height, shownRows, mean);
  p.colIndex = std::move(p.cols.read);
  p.rowIndex = std::move(p.rows.read);
  p.gridWidth = viewport.gridWidth;
  p.gridHeight = viewport.gridHeight;
  p.inputWidth = cols;
  p.inputHeight = rows;
  p.mean = p.ShownCols() != shownCols || p.ShownRows() != shownRows;
  p.amplitudeScale = viewport.amplitudeScale;
  return p;
}

Status FillFromComplex(const ComplexGrid& z, const DisplayPicking& picking,
                       const std::string& sourceName, LoadedField* out) {
  if (!picking.mean && ConvertGridColumns(z, picking, out)) return {};
  return ConvertPicked(GridSource(z, picking.ShownCols()), picking, sourceName, out);
}

Status FillFromComplexByLibrary(const ComplexGrid& z, const DisplayPicking& picking,
                                const std::string& sourceName, LoadedField* out) {
  const GridSource source(z, picking.ShownCols());
  for (int y = 0; y < picking.ShownRows(); ++y)
    if (Status finite = RowIsFinite(source, y, picking, sourceName); !finite) return finite;
  SizeToGrid(picking, out);
  const double peak = ConvertByLibrary(source, picking, out);
  FillExtent(picking, out);
  out->shownPeak = peak;
  return {};
}

float SinglePhaseSteps(float re, float im) {
  return FastPhaseSteps<float>(re, im, float(kPhaseSteps) + 0.5f);
}

}  // namespace orvanel
