// The level tables of the scales against the formulas they stand for (IntensityGrey and
// AmplitudeGrey of the number over the peak): at every threshold and a few units of the last
// place around it, over numbers spread across every exponent, at the special values, and for
// two scales over every float of the range where their levels change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/PerceptualPalette.h"
#include "render/ScaleLevels.h"
#include "render/Scales.h"
#include "render/Views.h"
#include "support/Stores.h"

namespace orvanel {
namespace {

constexpr IntensityScale kLinear{};
constexpr IntensityScale Log(double range) { return {ScaleKind::kLog, range, kGammaDefault}; }
constexpr IntensityScale Gamma(double gamma) { return {ScaleKind::kGamma, kDbRangeDefault, gamma}; }

const IntensityScale kScales[] = {kLinear,    Log(10),    Log(40),    Log(97.5), Log(120),
                                  Gamma(0.1), Gamma(0.5), Gamma(2.2), Gamma(10)};
// Peaks of a field: 1 (the legend's), powers of two, and ones whose quotients round.
const double kDivisors[] = {1.0, 3.7, 0.01, 1.0 / 255.0, 65536.0, 1.234e-20, 7.5e25};

std::string Named(const IntensityScale& scale, double divisor) {
  return std::string(ScaleName(scale.kind)) + " range " + std::to_string(scale.dbRange) +
         " gamma " + std::to_string(scale.gamma) + " divisor " + std::to_string(divisor);
}

// Doubles across every exponent a field has, and the special values.
std::vector<double> SpreadDoubles(double around) {
  std::vector<double> values = {0.0,
                                -0.0,
                                -1.0,
                                std::numeric_limits<double>::denorm_min(),
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                around,
                                std::nextafter(around, 0.0),
                                std::nextafter(around, 2 * around)};
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> exponent(-40.0, 2.0);
  for (int i = 0; i < 20000; ++i) values.push_back(around * std::pow(10.0, exponent(random)));
  return values;
}

// Keys around each threshold of the table, and the thresholds' neighbours by a few units.
template <typename Check>
void AroundEveryThreshold(const LevelTable& table, std::uint64_t last, Check check) {
  for (int k = 1; k <= 255; ++k) {
    const std::uint64_t t = table.Threshold(k);
    if (t == kNeverKey) continue;
    for (std::uint64_t d = 0; d <= 8; ++d) {
      if (t >= d) check(t - d);
      if (t + d <= last) check(t + d);
    }
  }
}

TEST(ScaleLevels, IntensityLevelsAreTheFormulasAtEveryThresholdAndAcrossTheExponents) {
  for (const IntensityScale& scale : kScales)
    for (const double divisor : kDivisors) {
      const LevelTable& table = IntensityLevelsOver(divisor, scale);
      int wrong = 0;
      const auto check = [&](std::uint64_t key) {
        const double intensity = std::bit_cast<double>(key);
        const unsigned want = IntensityGrey(intensity / divisor, scale);
        const unsigned got = table.Level(DoubleKey(intensity));
        if (got != want && ++wrong <= 3)
          ADD_FAILURE() << Named(scale, divisor) << ": intensity " << intensity << " level " << got
                        << ", the formula's " << want;
      };
      AroundEveryThreshold(table, kDoubleInfinityKey, check);
      for (const double v : SpreadDoubles(divisor)) {
        const unsigned want = IntensityGrey(v / divisor, scale);
        if (table.Level(DoubleKey(v)) != want && ++wrong <= 3)
          ADD_FAILURE() << Named(scale, divisor) << ": intensity " << v << " want " << want;
      }
      EXPECT_LE(table.Buckets(), 1u << 16) << Named(scale, divisor);
    }
}

TEST(ScaleLevels, AmplitudeLevelsAreTheFormulasAtEveryThresholdAndAcrossTheExponents) {
  for (const IntensityScale& scale : kScales)
    for (const double divisor : kDivisors) {
      const LevelTable& table = AmplitudeLevelsOver(divisor, scale);
      int wrong = 0;
      const auto check = [&](std::uint64_t key) {
        const float m = std::bit_cast<float>(static_cast<std::uint32_t>(key));
        const unsigned want = AmplitudeGrey(m / divisor, scale);
        const unsigned got = table.Level(FloatKey(m));
        if (got != want && ++wrong <= 3)
          ADD_FAILURE() << Named(scale, divisor) << ": magnitude " << m << " level " << got
                        << ", the formula's " << want;
      };
      AroundEveryThreshold(table, kFloatInfinityKey, check);
      for (const double v : SpreadDoubles(divisor)) check(FloatKey(static_cast<float>(v)));
      for (const float v : {-0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                            -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(table.Level(FloatKey(v)), AmplitudeGrey(v / divisor, scale));
    }
}

// The legend's fractions (divisor 1 in effect) by the table of the scale alone.
TEST(ScaleLevels, FractionLevelsAreTheFormulas) {
  for (const IntensityScale& scale : kScales)
    for (const bool amplitude : {false, true}) {
      const LevelTable& table = FractionLevelsOf(scale, amplitude).table;
      int wrong = 0;
      AroundEveryThreshold(table, kDoubleInfinityKey, [&](std::uint64_t key) {
        const double f = std::bit_cast<double>(key);
        const unsigned want = amplitude ? AmplitudeGrey(f, scale) : IntensityGrey(f, scale);
        if (table.Level(DoubleKey(f)) != want && ++wrong <= 3)
          ADD_FAILURE() << Named(scale, 1.0) << (amplitude ? " amplitude " : " intensity ") << f;
      });
      for (int a = 0; a < 256; ++a) {
        const double f = a / 255.0;
        EXPECT_EQ(table.Level(DoubleKey(f)),
                  amplitude ? AmplitudeGrey(f, scale) : IntensityGrey(f, scale))
            << Named(scale, 1.0) << " byte " << a;
      }
    }
}

// Every float magnitude from below the first level to above the peak, for the log scale of
// 10 dB (its levels are densest) and the linear amplitude of the complex view (its top two
// octaves, where 191 of its levels change): no number anywhere is given another level.
TEST(ScaleLevels, EveryFloatOfTheRangeWhereTheLevelsChange) {
  struct Range {
    IntensityScale scale;
    double divisor;
    double from, to;  // fractions of the peak
  };
  for (const Range& r : {Range{Log(10), 3.7, 0.3, 1.01}, Range{kLinear, 0.77, 0.25, 1.001}}) {
    const LevelTable& table = AmplitudeLevelsOver(r.divisor, r.scale);
    const auto first = std::bit_cast<std::uint32_t>(static_cast<float>(r.from * r.divisor));
    const auto last = std::bit_cast<std::uint32_t>(static_cast<float>(r.to * r.divisor));
    std::uint64_t wrong = 0;
    for (std::uint32_t bits = first; bits <= last; ++bits) {
      const float m = std::bit_cast<float>(bits);
      wrong += table.Level(bits) != AmplitudeGrey(m / r.divisor, r.scale);
    }
    EXPECT_EQ(wrong, 0u) << Named(r.scale, r.divisor) << " over " << (last - first + 1)
                         << " floats";
  }
}

// Two levels that begin at the same key leave no bucket width with one threshold each: the
// table still counts both.
TEST(ScaleLevels, LevelsThatBeginAtTheSameKey) {
  std::array<std::uint64_t, 256> thresholds{};
  for (int k = 1; k <= 255; ++k) thresholds[std::size_t(k)] = 1000 + 10 * std::uint64_t(k / 2);
  const LevelTable table(thresholds);
  for (std::uint64_t key = 0; key < 3000; ++key) {
    unsigned want = 0;
    for (int k = 1; k <= 255; ++k) want += key >= thresholds[std::size_t(k)];
    ASSERT_EQ(table.Level(key), want) << "key " << key;
  }
  // No level reached at all: everything is black.
  thresholds.fill(kNeverKey);
  EXPECT_EQ(LevelTable(thresholds).Level(kDoubleInfinityKey), 0);
}

// The views that read the tables, over magnitudes spanning 140 dB with every phase byte and a
// peak that is no round number, against the formula per pixel.
TEST(ScaleLevels, ScaledViewsDrawTheFormulasLevels) {
  auto scene = test::NewStore();
  std::mt19937 random(5);
  std::uniform_real_distribution<double> decibels(-140.0, 0.0);
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y) {
      scene->magnitudes[x][y] = float(2.9 * std::pow(10.0, decibels(random) / 20.0));
      scene->fieldMap[x][y] = {0, static_cast<std::uint8_t>(x + 3 * y)};
    }
  scene->magnitudes[3][4] = 2.9f;
  const auto& complex = SharedPerceptualPalettes().complex;
  for (const IntensityScale& scale : kScales)
    for (const bool re2 : {true, false}) {
      ViewSettings settings;
      settings.scale = scale;
      settings.re2 = re2;
      // The linear intensity is the specified view, from the amplitude bytes.
      if (scale.kind == ScaleKind::kLinear) settings.scale.kind = ScaleKind::kLog;
      test::Draw(*scene, View::Intensity, settings);
      double peak = 0.0;
      for (int x = 0; x < kFieldSize; ++x)
        for (int y = 0; y < kFieldSize; ++y) {
          const double phi = scene->fieldMap[x][y].phase * (kPi / 120.0);
          const double c = std::cos(phi), s = std::sin(phi);
          const double m = scene->magnitudes[x][y];
          peak = std::max(peak, m * m * ((re2 ? 1.0 : 0.0) * c * c + s * s));
        }
      int wrong = 0;
      for (int x = 0; x < kFieldSize; ++x)
        for (int y = 0; y < kFieldSize; ++y) {
          const double phi = scene->fieldMap[x][y].phase * (kPi / 120.0);
          const double c = std::cos(phi), s = std::sin(phi);
          const double m = scene->magnitudes[x][y];
          const double intensity = m * m * ((re2 ? 1.0 : 0.0) * c * c + s * s);
          if (scene->field.Pixel(x, y) != Grey(IntensityGrey(intensity / peak, settings.scale)))
            wrong += 1;
        }
      EXPECT_EQ(wrong, 0) << "intensity, " << Named(settings.scale, peak)
                          << (re2 ? "" : ", Im2 alone");
      if (!re2) continue;
      settings.scale = scale;
      test::Draw(*scene, View::Complex, settings);
      wrong = 0;
      for (int x = 0; x < kFieldSize; ++x)
        for (int y = 0; y < kFieldSize; ++y) {
          const std::uint8_t level = AmplitudeGrey(scene->magnitudes[x][y] / double(2.9f), scale);
          wrong += scene->field.Pixel(x, y) != complex[level][scene->fieldMap[x][y].phase % 240];
        }
      EXPECT_EQ(wrong, 0) << "complex, " << Named(scale, 2.9);
    }
}

}  // namespace
}  // namespace orvanel
