// The fast conversion of complex samples against the library's hypot and atan2, bit for bit:
// samples right at the rounding halves of amplitude and phase and just beyond the fast path's
// margin on either side, several samples that could each be the largest, zeros of both signs,
// the axes, subnormal, tiny and huge magnitudes, random fields; and arrays in memory of every
// layout against the same picks converted by the library.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "formats/ArrayView.h"
#include "model/SampleConversion.h"
#include "support/Outcome.h"

namespace orvanel {
namespace {

using Complex = std::complex<double>;

constexpr long double kPiLong = 3.141592653589793238462643383279502884L;
// What the fast path leaves to the library: this far from a rounding half, in steps, for the
// amplitude and for the phase.
constexpr double kAmplitudeMargin = 0x1p-12;
constexpr double kPhaseMargin = 0x1p-13;
// Offsets from a rounding half, in steps: at it, within either margin, and just beyond each.
constexpr double kOffsets[] = {0.0,
                               1e-15,
                               -1e-12,
                               1e-6,
                               -1e-6,
                               0.5 * kPhaseMargin,
                               -0.99 * kPhaseMargin,
                               1.01 * kPhaseMargin,
                               -1.01 * kPhaseMargin,
                               0.99 * kAmplitudeMargin,
                               -0.5 * kAmplitudeMargin,
                               1.01 * kAmplitudeMargin,
                               -1.01 * kAmplitudeMargin,
                               2 * kAmplitudeMargin,
                               -2 * kAmplitudeMargin,
                               1e-3,
                               -1e-3};

// A field given row by row.
struct Field {
  std::string name;
  int rows = 0;
  int cols = 0;
  std::vector<Complex> values;
};

// Lays values out on as square a field as holds them, padding with copies of the first.
Field Square(const std::string& name, std::vector<Complex> values) {
  Field f;
  f.name = name;
  f.cols = std::max(1, std::min(kFieldSize, int(std::ceil(std::sqrt(double(values.size()))))));
  f.rows = int((values.size() + std::size_t(f.cols) - 1) / std::size_t(f.cols));
  values.resize(std::size_t(f.rows) * std::size_t(f.cols), values.front());
  f.values = std::move(values);
  return f;
}

std::string Hex(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%a", v);
  return text;
}

// The converted field, through the grid and through an array view in place, equals what the
// library makes of it; the first few differing samples are printed. amplitudeScale: the M
// given (a stack's), 0 for the field's own.
void ExpectLibraryResult(const Field& f, double amplitudeScale = 0.0) {
  SCOPED_TRACE(f.name);
  ASSERT_LE(f.rows, kFieldSize);
  ASSERT_LE(f.cols, kFieldSize);
  auto grid = std::make_unique<ComplexGrid>();
  for (int y = 0; y < f.rows; ++y)
    for (int x = 0; x < f.cols; ++x)
      (*grid)[std::size_t(x)][std::size_t(y)] = f.values[std::size_t(y * f.cols + x)];
  Viewport viewport;
  viewport.amplitudeScale = amplitudeScale;
  const DisplayPicking picking =
      PickDisplay(std::uint64_t(f.rows), std::uint64_t(f.cols), viewport);
  auto exact = std::make_unique<LoadedField>();
  std::string exactError;
  const bool exactOk =
      Done(FillFromComplexByLibrary(*grid, picking, "z", exact.get()), &exactError);

  ArrayView view;
  view.data = f.values.data();
  view.rows = std::uint64_t(f.rows);
  view.cols = std::uint64_t(f.cols);
  view.rowStride = std::int64_t(sizeof(Complex)) * f.cols;
  view.colStride = sizeof(Complex);
  for (const bool fromView : {false, true}) {
    SCOPED_TRACE(fromView ? "array view" : "grid");
    auto fast = std::make_unique<LoadedField>();
    std::string error;
    const bool ok = fromView ? Done(ReadArrayView(view, "z", fast.get(), viewport), &error)
                             : Done(FillFromComplex(*grid, picking, "z", fast.get()), &error);
    ASSERT_EQ(ok, exactOk) << error << exactError;
    EXPECT_EQ(error, exactError);
    if (!ok) continue;
    EXPECT_EQ(fast->shownPeak, exact->shownPeak);
    EXPECT_EQ(fast->lastCol, exact->lastCol);
    EXPECT_EQ(fast->lastRow, exact->lastRow);
    int shown = 0;
    for (int y = 0; y < f.rows; ++y)
      for (int x = 0; x < f.cols; ++x) {
        const ApSample a = fast->samples[std::size_t(x)][std::size_t(y)];
        const ApSample b = exact->samples[std::size_t(x)][std::size_t(y)];
        if (a == b || ++shown > 5) continue;
        const Complex z = f.values[std::size_t(y * f.cols + x)];
        ADD_FAILURE() << "at column " << x << ", row " << y << ", z = " << Hex(z.real()) << " + "
                      << Hex(z.imag()) << "i: amplitude " << int(a.amplitude) << ", phase "
                      << int(a.phase) << " where the library gives " << int(b.amplitude) << ", "
                      << int(b.phase);
      }
  }
}

Complex Polar(long double magnitude, long double steps) {
  const long double angle = steps * kPiLong / 120;
  return {double(magnitude * cosl(angle)), double(magnitude * sinl(angle))};
}

// Every half step of the phase at each offset, at magnitudes that move the octant's quotient
// through its own roundings, each the largest of its field; then the octant and half-octant
// edges, where the reduction turns.
std::vector<Field> PhaseHalves() {
  std::vector<Field> fields;
  for (const long double magnitude : {1.0L, 3.7L, 1e-150L, 1e150L}) {
    std::vector<Complex> values;
    for (int k = -120; k < 120; ++k)
      for (const double offset : kOffsets) values.push_back(Polar(magnitude, k + 0.5L + offset));
    fields.push_back(Square("phase halves at " + std::to_string(double(magnitude)), values));
  }
  std::vector<Complex> values;
  const double tanEighth = double(tanl(kPiLong / 8));
  for (int sx : {1, -1})
    for (int sy : {1, -1})
      for (int ulps = -3; ulps <= 3; ++ulps) {
        double t = tanEighth;
        for (int i = 0; i < std::abs(ulps); ++i) t = std::nextafter(t, ulps > 0 ? 2.0 : 0.0);
        for (const double q : {t, 1.0 / t, 1.0, std::nextafter(1.0, 2.0), std::nextafter(1.0, 0.0)})
          values.push_back({sx * 1.0, sy * q});
      }
  fields.push_back(Square("octant edges", values));
  return fields;
}

// Amplitudes at and around each half, for a largest magnitude of 1 and of 3.3 (the sample at
// M is the first one), in several directions so that hypot and the square root part ways.
std::vector<Field> AmplitudeHalves() {
  std::vector<Field> fields;
  for (const long double largest : {1.0L, 3.3L}) {
    std::vector<Complex> values = {Complex(double(largest), 0.0)};
    for (const long double direction : {0.0L, 0.3L, 30.0L, 47.9L, 100.0L, 200.0L})
      for (int k = 0; k < 255; ++k)
        for (const double offset : kOffsets)
          values.push_back(Polar(largest * (k + 0.5L + offset) / 255, direction));
    fields.push_back(Square("amplitude halves, M = " + std::to_string(double(largest)), values));
  }
  return fields;
}

// Many samples within a few ulps of magnitude 1, in every direction: which one is the largest
// is the library's to say, and every amplitude near a half depends on it.
Field CloseLargest() {
  std::vector<Complex> values;
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> angle(0.0, 2 * double(kPiLong));
  for (int i = 0; i < 4000; ++i) {
    const double a = angle(random);
    Complex z(std::cos(a), std::sin(a));
    for (int nudge = int(random() % 5); nudge > 0; --nudge)
      z = Complex(std::nextafter(z.real(), 2.0), z.imag());
    values.push_back(z);
  }
  for (int k = 0; k < 255; ++k)
    for (const double offset : kOffsets) values.push_back(Polar((k + 0.5L + offset) / 255, k));
  return Square("samples that could be the largest", values);
}

// Two samples whose squares order them one way and whose hypot the other, and a sample on the
// real axis whose amplitude rounds one way against the first and the other way against the
// second: only the library's largest magnitude gives the library's amplitude.
Field SquaresDisagreeOnTheLargest() {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> angle(0.0, 2 * double(kPiLong));
  std::vector<Complex> near;
  for (int i = 0; i < 20000; ++i) {
    const double a = angle(random);
    near.push_back({std::cos(a), std::sin(a)});
  }
  auto square = [](Complex z) { return z.real() * z.real() + z.imag() * z.imag(); };
  for (const Complex a : near)
    for (const Complex b : near) {
      if (!(square(a) > square(b) &&
            std::hypot(a.real(), a.imag()) < std::hypot(b.real(), b.imag())))
        continue;
      const double wrong = std::hypot(a.real(), a.imag());
      const double right = std::hypot(b.real(), b.imag());
      for (int k = 1; k < 255; ++k) {
        double r = (k + 0.5) * right / 255;
        for (int step = 0; step < 40; ++step, r = std::nextafter(r, 0.0))
          if (Round((255 * r) / wrong) != Round((255 * r) / right)) {
            Field f;
            f.name = "squares and hypot disagree on the largest";
            f.rows = 1;
            f.cols = 3;
            f.values = {a, b, Complex(r, 0.0)};
            return f;
          }
      }
    }
  ADD_FAILURE() << "no pair of samples on which squares and hypot disagree";
  return Square("none", {Complex(1.0, 0.0)});
}

// Zeros of both signs, the axes, subnormal, tiny and huge components around the edges of the
// fast path's range (|z| of 2^-500 and 2^500), beside ordinary samples or on their own.
std::vector<Field> Extremes() {
  const double denormMin = std::numeric_limits<double>::denorm_min();
  const double normalMin = std::numeric_limits<double>::min();
  std::vector<double> magnitudes = {0.0,    denormMin, 3 * denormMin, 1e-310, normalMin,
                                    1e-300, 1e-200,    1e-160,        1e-150, 0.5,
                                    1.0,    3.0,       1e150,         1e160,  1e200};
  for (const double edge : {0x1p-500, 0x1p-501, 0x1p-499, 0x1p500, 0x1p499, 0x1p501})
    for (const double toward : {0.0, 1e308}) {
      magnitudes.push_back(edge);
      magnitudes.push_back(std::nextafter(edge, toward));
      magnitudes.push_back(std::nextafter(std::nextafter(edge, toward), toward));
    }
  std::vector<Complex> components;
  for (const double m : magnitudes)
    for (const double re : {m, -m})
      for (const double im : {0.0, -0.0, m, -m, 0.75 * m, 1e-20 * m}) {
        components.push_back({re, im});
        components.push_back({im, re});
      }
  std::vector<Field> fields;
  auto add = [&](const std::string& name, double limit, std::vector<Complex> extra) {
    std::vector<Complex> values = std::move(extra);
    for (const Complex z : components)
      if (std::abs(z.real()) <= limit && std::abs(z.imag()) <= limit) values.push_back(z);
    fields.push_back(Square(name, values));
  };
  add("extremes up to 1e200", 1e200, {});
  add("extremes below 1, ordinary samples", 0.99, {{0.3, -0.4}, {0.0, 0.0}});
  add("tiny and subnormal only", 1e-300, {});
  add("subnormal only", 1e-310, {});
  add("zeros only", 0.0, {{-0.0, 0.0}, {0.0, -0.0}});
  add("a huge sample over all", 1e200, {{-1e305, 1e305}});
  add("magnitudes past the double range", 1e200, {{1e308, -1.7e308}});
  add("the largest double", 1e200, {{std::numeric_limits<double>::max(), 0.0}});
  return fields;
}

// Random fields: Gaussian and uniform components at several scales, some exact zeros, sides
// that are no multiple of the vector width.
std::vector<Field> RandomFields() {
  std::vector<Field> fields;
  std::mt19937_64 random(5);
  std::normal_distribution<double> normal;
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  struct Shape {
    int rows, cols;
    double scale;
  };
  for (const Shape s : {Shape{256, 256, 1.0}, Shape{255, 253, 1e-3}, Shape{7, 3, 1e100},
                        Shape{130, 211, 1e-200}, Shape{64, 97, 1e200}, Shape{1, 256, 2.0}}) {
    for (const bool gaussian : {true, false}) {
      Field f;
      f.name = "random " + std::to_string(s.rows) + " x " + std::to_string(s.cols) + " at " +
               std::to_string(s.scale) + (gaussian ? ", Gaussian" : ", uniform");
      f.rows = s.rows;
      f.cols = s.cols;
      for (int i = 0; i < s.rows * s.cols; ++i) {
        const double re = gaussian ? normal(random) : uniform(random);
        const double im = gaussian ? normal(random) : uniform(random);
        f.values.push_back(random() % 50 == 0 ? Complex(0.0, 0.0)
                                              : Complex(re * s.scale, im * s.scale));
      }
      fields.push_back(std::move(f));
    }
  }
  return fields;
}

TEST(FastConversion, GivesTheLibraryResultAtEveryRoundingHalf) {
  for (const Field& f : PhaseHalves()) ExpectLibraryResult(f);
  for (const Field& f : AmplitudeHalves()) ExpectLibraryResult(f);
  ExpectLibraryResult(CloseLargest());
  ExpectLibraryResult(SquaresDisagreeOnTheLargest());
}

TEST(FastConversion, GivesTheLibraryResultForExtremeSamples) {
  for (const Field& f : Extremes()) ExpectLibraryResult(f);
}

TEST(FastConversion, GivesTheLibraryResultForRandomFields) {
  for (const Field& f : RandomFields()) ExpectLibraryResult(f);
}

// A stack's M divides every sample of a frame: by the library's rule, Round(255 |z| / M), for a
// scale above the frame's own peak (however far), the frame's own where it is not above it; the
// frame's own peak is told either way.
TEST(FastConversion, AGivenAmplitudeScaleDividesEverySample) {
  std::vector<Field> fields = RandomFields();
  fields.push_back(CloseLargest());
  for (const Field& f : Extremes()) fields.push_back(f);
  for (const Field& f : fields) {
    auto own = std::make_unique<LoadedField>();
    ArrayView view;
    view.data = f.values.data();
    view.rows = std::uint64_t(f.rows);
    view.cols = std::uint64_t(f.cols);
    view.rowStride = std::int64_t(sizeof(Complex)) * f.cols;
    view.colStride = sizeof(Complex);
    std::string error;
    ASSERT_TRUE(Done(ReadArrayView(view, "z", own.get()), &error)) << error;
    const double peak = own->shownPeak;
    double largest = 0.0;
    for (const Complex z : f.values) largest = std::max(largest, std::hypot(z.real(), z.imag()));
    EXPECT_EQ(peak, largest) << f.name;
    for (const double factor : {0.5, 1.0, 1.0 + 0x1p-52, 3.7, 1e10, 1e300}) {
      const double scale = peak * factor;
      if (!std::isfinite(scale) || scale == 0.0) continue;
      SCOPED_TRACE("M = " + Hex(scale));
      ExpectLibraryResult(f, scale);
      auto given = std::make_unique<LoadedField>();
      Viewport viewport;
      viewport.amplitudeScale = scale;
      ASSERT_TRUE(Done(ReadArrayView(view, "z", given.get(), viewport), &error)) << error;
      EXPECT_EQ(given->shownPeak, peak);
      if (factor <= 1.0) {
        EXPECT_TRUE(given->samples == own->samples) << f.name;
        continue;
      }
      // The rule itself, where 255 |z| stays in the double range.
      if (peak > 1e300) continue;
      int wrong = 0;
      for (int y = 0; y < f.rows && wrong < 3; ++y)
        for (int x = 0; x < f.cols; ++x) {
          const Complex z = f.values[std::size_t(y * f.cols + x)];
          const auto want = std::uint8_t(Round((255.0 * std::hypot(z.real(), z.imag())) / scale));
          const std::uint8_t got = given->samples[std::size_t(x)][std::size_t(y)].amplitude;
          if (got != want && ++wrong <= 3)
            ADD_FAILURE() << f.name << " at column " << x << ", row " << y << ": amplitude "
                          << int(got) << ", not " << int(want);
        }
    }
  }
}

// The first NaN or infinite sample in row order is named, whatever else its row or the rows
// before it hold.
TEST(FastConversion, NamesTheFirstNonFiniteSample) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<std::pair<int, Complex>> samples;  // position y * 8 + x in an 8 x 8 field of 1s
    const char* message;
  };
  const Case cases[] = {
      {"after a huge sample in its row",
       {{8 * 2 + 1, {1e300, 0}}, {8 * 2 + 5, {0, nan}}},
       "z: the sample at row 2, column 5 is NaN"},
      {"after a subnormal one",
       {{8 * 3 + 0, {5e-324, 0}}, {8 * 3 + 7, {-inf, 1}}},
       "z: the sample at row 3, column 7 is infinite"},
      {"before a later row's",
       {{8 * 4 + 6, {inf, nan}}, {8 * 5 + 0, {nan, 0}}},
       "z: the sample at row 4, column 6 is NaN"},
      {"infinity first in its row",
       {{8 * 1 + 2, {0, -inf}}, {8 * 1 + 3, {nan, nan}}},
       "z: the sample at row 1, column 2 is infinite"},
  };
  for (const Case& c : cases) {
    Field f;
    f.name = c.name;
    f.rows = 8;
    f.cols = 8;
    f.values.assign(64, Complex(1.0, 0.0));
    for (const auto& [at, z] : c.samples) f.values[std::size_t(at)] = z;
    ExpectLibraryResult(f);
    auto grid = std::make_unique<ComplexGrid>();
    for (int i = 0; i < 64; ++i)
      (*grid)[std::size_t(i % 8)][std::size_t(i / 8)] = f.values[std::size_t(i)];
    auto loaded = std::make_unique<LoadedField>();
    std::string error;
    EXPECT_FALSE(Done(FillFromComplex(*grid, PickDisplay(8, 8), "z", loaded.get()), &error));
    EXPECT_EQ(error, c.message) << c.name;
  }
}

// Arrays of every element type, byte order and layout, picked or not, against the library's
// conversion of the same picks.
TEST(FastConversion, ArrayViewsGiveTheLibraryResultOfTheirPicks) {
  struct Layout {
    const char* name;
    ElementType type;
    bool swapped;
    bool fortran;
    bool flipRows;
    int offset;  // bytes before the first element
    std::uint64_t rows, cols;
  };
  const Layout layouts[] = {
      {"complex128 in place", ElementType::kC16, false, false, false, 0, 200, 180},
      {"complex128 misaligned", ElementType::kC16, false, false, false, 3, 40, 50},
      {"complex128 picked", ElementType::kC16, false, false, false, 0, 300, 700},
      {"complex128 swapped, rows flipped", ElementType::kC16, true, false, true, 0, 33, 17},
      {"complex64 Fortran", ElementType::kC8, false, true, false, 0, 260, 90},
      {"complex64 swapped", ElementType::kC8, true, false, false, 1, 20, 21},
      {"float64", ElementType::kF8, false, false, false, 0, 31, 64},
      {"float32 Fortran, swapped", ElementType::kF4, true, true, false, 0, 9, 300},
  };
  std::mt19937_64 random(3);
  std::normal_distribution<double> normal;
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    const std::size_t item = ElementBytes(l.type);
    const bool real = l.type == ElementType::kF4 || l.type == ElementType::kF8;
    const bool single = l.type == ElementType::kF4 || l.type == ElementType::kC8;
    std::vector<std::uint8_t> memory(std::size_t(l.offset) + l.rows * l.cols * item);
    auto put = [&](std::size_t at, double value) {
      std::uint8_t bytes[8];
      const float narrow = float(value);
      if (single)
        std::memcpy(bytes, &narrow, 4);
      else
        std::memcpy(bytes, &value, 8);
      const std::size_t width = single ? 4 : 8;
      if (l.swapped) std::reverse(bytes, bytes + width);
      std::memcpy(&memory[at], bytes, width);
    };
    for (std::uint64_t r = 0; r < l.rows; ++r)
      for (std::uint64_t c = 0; c < l.cols; ++c) {
        const std::size_t at =
            std::size_t(l.offset) + std::size_t(l.fortran ? c * l.rows + r : r * l.cols + c) * item;
        put(at, normal(random));
        if (!real) put(at + item / 2, normal(random));
      }
    ArrayView view;
    view.rows = l.rows;
    view.cols = l.cols;
    view.type = l.type;
    view.byteSwapped = l.swapped;
    view.rowStride = std::int64_t(l.fortran ? item : item * l.cols);
    view.colStride = std::int64_t(l.fortran ? item * l.rows : item);
    view.data = memory.data() + l.offset;
    if (l.flipRows) {
      view.data = memory.data() + l.offset + view.rowStride * std::int64_t(l.rows - 1);
      view.rowStride = -view.rowStride;
    }
    const DisplayPicking picking = PickDisplay(l.rows, l.cols);
    auto grid = std::make_unique<ComplexGrid>();
    for (int y = 0; y < picking.ShownRows(); ++y)
      for (int x = 0; x < picking.ShownCols(); ++x)
        (*grid)[std::size_t(x)][std::size_t(y)] =
            DecodeElement(static_cast<const std::uint8_t*>(view.data) +
                              std::int64_t(picking.rowIndex[std::size_t(y)]) * view.rowStride +
                              std::int64_t(picking.colIndex[std::size_t(x)]) * view.colStride,
                          l.type, l.swapped);
    auto exact = std::make_unique<LoadedField>();
    auto fast = std::make_unique<LoadedField>();
    std::string error;
    ASSERT_TRUE(Done(FillFromComplexByLibrary(*grid, picking, "z", exact.get()), &error)) << error;
    ASSERT_TRUE(Done(ReadArrayView(view, "z", fast.get()), &error)) << error;
    EXPECT_TRUE(fast->samples == exact->samples);
    EXPECT_EQ(fast->scaleX, exact->scaleX);
    EXPECT_EQ(fast->scaleY, exact->scaleY);
  }
}

// The single-precision phase's bound, over the whole circle at magnitudes across the range the
// fast path takes, at the octant and half-octant edges and at tiny quotients; arg in (-pi, pi]
// as the display has it.
TEST(FastConversion, SinglePhaseStepsStayWithinTheirBound) {
  constexpr double kBound = 2.5e-5;
  ASSERT_LT(kBound, kPhaseMargin / 4);
  int failures = 0;
  auto expect = [&](float re, float im) {
    const long double arg = re == 0.0f && im == 0.0f ? 0.0L : atan2l(im == 0.0f ? 0.0L : im, re);
    const long double expected = 240.5L + arg * 120 / kPiLong;
    const float got = SinglePhaseSteps(re, im);
    if (std::fabs(double(got - expected)) <= kBound || ++failures > 5) return;
    ADD_FAILURE() << "z = " << Hex(re) << " + " << Hex(im) << "i: " << got << " steps, "
                  << double(expected) << " by the arctangent";
  };
  constexpr int kAngles = 1 << 18;
  for (const long double magnitude : {255.0L, 1.0L, 0x1p-59L, 3.7e-10L, 100.3L})
    for (int i = 0; i < kAngles; ++i) {
      const long double angle = (i + 0.5L) * 2 * kPiLong / kAngles;
      expect(float(magnitude * cosl(angle)), float(magnitude * sinl(angle)));
    }
  const float tanEighth = float(tanl(kPiLong / 8));
  for (int ulps = -50; ulps <= 50; ++ulps) {
    const float t = tanEighth + float(ulps) * 0x1p-25f;
    for (const float q : {t, 1.0f + float(ulps) * 0x1p-24f, std::ldexp(1.0f, -ulps - 60)})
      for (int sx : {1, -1})
        for (int sy : {1, -1}) {
          expect(float(sx), float(sy) * q);
          expect(float(sx) * q, float(sy));
        }
  }
  for (const float re : {0.0f, -0.0f, 1.0f, -1.0f})
    for (const float im : {0.0f, -0.0f, 2.0f, -2.0f}) expect(re, im);
  EXPECT_EQ(SinglePhaseSteps(-1.0f, -0.0f), 360.5f);
}

}  // namespace
}  // namespace orvanel
