#include "render/Views.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/Viewport.h"
#include "render/BuiltTables.h"
#include "render/FastFringes.h"
#include "render/PerceptualPalette.h"
#include "render/ScaleLevels.h"

// The hologram's kernel and the transposition of its greys are written in SSE2, which every
// x86-64 processor has; elsewhere the same operations run one sample at a time. Where the
// processor has AVX2 (and so SSE4.1 rounding) some loops get a second copy, chosen at load.
#if defined(__SSE2__)
#include <emmintrin.h>
#define ORVANEL_SSE2 1
#endif
#include "platform/VectorClones.h"

namespace orvanel {

namespace {

constexpr double kPhaseStep = kPi / 120.0;  // radians per phase step
constexpr double kHologramScale = 63.75;    // 255 / 4: the brightest fringe, |1 + 1|^2, is 255
constexpr double kLegendTiltPerRow = 2.0 / 3.0;
// The animation cuts the circle into 30 bands of 8 phase steps.
constexpr int kBands = 30;
constexpr int kBandShift = 3;
constexpr int kZeroLineColumnStride = 25;
// Zero-line bands: each reaches 6 steps from a zero crossing towards growing phase.
constexpr int kHalfTurn = 120;
constexpr int kQuarterTurn = 60;
constexpr int kThreeQuarterTurn = 180;
constexpr int kBandWidth = 6;
// Every value a sample's byte can take, phase bytes 240..255 included.
constexpr int kByteValues = 256;
// The field is stored column by column and the raster row by row. The field is drawn in strips
// of 16 columns, row by row within a strip: each of the 16 columns is read in order, and each
// row of a strip writes one 64-byte line of the raster.
constexpr int kStripColumns = 16;

double PhaseAngle(std::uint8_t phase) { return phase * kPhaseStep; }

// Phase bytes 240..255 can come straight from a map file; they are shown as the phase they
// denote, one turn lower, so that the 240-column tables are never read past their end.
int TableColumn(std::uint8_t phase) { return phase % kPhaseSteps; }

Rgb GreyOf(double level) { return Grey(static_cast<unsigned>(Round(level))); }

double HologramLevel(ApSample s, double psi) {
  const double a = s.amplitude / 255.0;
  return kHologramScale * (1.0 + a * a + 2.0 * a * std::cos(PhaseAngle(s.phase) - psi));
}

// Values that depend on one byte of a sample only, computed once with the expressions the views
// use per pixel, so that every lookup is the value the pixel would compute. Built on first use
// and read-only afterwards, like the colour tables.
struct ByteTables {
  // Pairs that the hologram loads together, one 16-byte load per sample and pair.
  struct alignas(16) Pair {
    double first, second;
  };
  std::array<Pair, kByteValues> phase;                   // std::cos and std::sin of PhaseAngle(p)
  std::array<Pair, kByteValues> fringe;                  // 63.75 (1 + a^2) and 127.5 a, a = A / 255
  std::array<std::uint8_t, kByteValues> intensityLevel;  // IntensityLevel(A)
};

const ByteTables& SharedByteTables() {
  static const ByteTables tables = [] {
    ByteTables t;
    for (int v = 0; v < kByteValues; ++v) {
      const auto byte = static_cast<std::uint8_t>(v);
      t.phase[std::size_t(v)] = {std::cos(PhaseAngle(byte)), std::sin(PhaseAngle(byte))};
      t.intensityLevel[std::size_t(v)] = IntensityLevel(byte);
      const double a = v / 255.0;
      t.fringe[std::size_t(v)] = {kHologramScale * (1.0 + a * a), kHologramScale * (2.0 * a)};
    }
    return t;
  }();
  return tables;
}

}  // namespace

// Where the processor has SSE4.1, the rounding is one instruction instead of a library call.
ORVANEL_VECTOR_CLONES IntensityLevels BuildIntensityLevels(bool re2, bool im2) {
  const ByteTables& bytes = SharedByteTables();
  const double re = re2 ? 1.0 : 0.0;
  const double im = im2 ? 1.0 : 0.0;
  IntensityLevels levels;
  for (int a = 0; a < kByteValues; ++a)
    for (int p = 0; p < kByteValues; ++p) {
      const double real = a * re * bytes.phase[std::size_t(p)].first;
      const double imag = a * im * bytes.phase[std::size_t(p)].second;
      // At most 255 (cos^2 + sin^2 rounds to within a unit of 1), so a byte holds it.
      levels[std::size_t(a)][std::size_t(p)] =
          static_cast<std::uint8_t>(Round((real * real + imag * imag) * (1.0 / 255.0)));
    }
  return levels;
}

namespace {

// The four tables are built as the boxes are first drawn with, then kept: 64 KiB each. The
// one for both boxes, with which every viewer starts, was made when the program was built.
const IntensityLevels& SharedIntensityLevels(bool re2, bool im2) {
  if (re2 && im2) {
#ifdef ORVANEL_TABLES_AT_RUN_TIME
    static const IntensityLevels both = BuildIntensityLevels(true, true);
    return both;
#else
    return kBuiltIntensityLevels;
#endif
  }
  if (re2) {
    static const IntensityLevels realOnly = BuildIntensityLevels(true, false);
    return realOnly;
  }
  if (im2) {
    static const IntensityLevels imaginaryOnly = BuildIntensityLevels(false, true);
    return imaginaryOnly;
  }
  static const IntensityLevels neither = BuildIntensityLevels(false, false);
  return neither;
}

template <typename ColourOf>
void DrawLegendSquare(const FieldStore& store, RasterSet& rasters, ColourOf colourOf) {
  for (int y = 0; y < kLegendSize; ++y)
    for (int x = 0; x < kLegendSize; ++x)
      rasters.legend.SetPixel(x, y, colourOf(store.legendMap[x][y]));
}

template <typename ColourOf>
void DrawLegendDisc(const FieldStore& store, RasterSet& rasters, ColourOf colourOf) {
  for (int y = 0; y < kLegendSize; ++y)
    for (int x = 0; x < kLegendSize; ++x)
      if (InLegendDisc(x, y)) rasters.legend.SetPixel(x, y, colourOf(store.legendMap[x][y]));
}

// paint(x, y, sample) for the columns first..last of the extent, in strips, row by row.
template <typename Paint>
void WalkColumns(const FieldStore& store, int first, int last, Paint paint) {
  for (int x0 = first; x0 <= last; x0 += kStripColumns) {
    const int x1 = std::min(x0 + kStripColumns - 1, last);
    for (int y = 0; y <= store.lastRow; ++y)
      for (int x = x0; x <= x1; ++x) paint(x, y, store.fieldMap[x][y]);
  }
}

template <typename ColourOf>
void DrawField(const FieldStore& store, RasterSet& rasters, ColourOf colourOf) {
  WalkColumns(store, 0, store.lastCol, [&rasters, &colourOf](int x, int y, ApSample s) {
    rasters.field.SetPixel(x, y, colourOf(s));
  });
}

// The largest of a function of the shown samples' magnitude and phase byte (a NaN is passed
// over). Four running maxima down each column, so that a comparison need not wait for the one
// before it.
template <typename Value>
double LargestOverField(const FieldStore& store, Value value) {
  std::array<double, 4> largest{};
  const auto rows = std::size_t(store.magnitudes.Height());
  for (int x = 0; x <= store.lastCol; ++x) {
    const float* m = store.magnitudes.Data() + std::size_t(x) * rows;
    const ApSample* s = &store.fieldMap[std::size_t(x)][0];
    int y = 0;
    for (; y + 3 <= store.lastRow; y += 4)
      for (std::size_t k = 0; k < 4; ++k)
        largest[k] =
            std::max(largest[k], value(m[std::size_t(y) + k], s[std::size_t(y) + k].phase));
    for (; y <= store.lastRow; ++y) largest[0] = std::max(largest[0], value(m[y], s[y].phase));
  }
  return std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
}

// The weight of the intensity of each phase byte: the Re2 and Im2 boxes' terms of cos^2 and
// sin^2, so that a sample's intensity is m m weight.
std::array<double, kByteValues> PhaseWeights(const ByteTables& bytes, bool re2, bool im2) {
  const double re = re2 ? 1.0 : 0.0;
  const double im = im2 ? 1.0 : 0.0;
  std::array<double, kByteValues> weights;
  for (int p = 0; p < kByteValues; ++p) {
    const ByteTables::Pair c = bytes.phase[std::size_t(p)];
    weights[std::size_t(p)] = re * c.first * c.first + im * c.second * c.second;
  }
  return weights;
}

// The grey of the intensity on a log or power-law scale, from the magnitudes: IntensityGrey of
// each intensity over the peak, looked up from the intensity's bits.
void DrawScaledIntensity(const FieldStore& store, RasterSet& rasters,
                         const ViewSettings& settings) {
  const auto weights = PhaseWeights(SharedByteTables(), settings.re2, settings.im2);
  const auto intensity = [&weights](double m, std::uint8_t phase) {
    return m * m * weights[phase];
  };
  // A field of no intensity is black: 0 / 1.
  const double peak = std::max(LargestOverField(store, intensity), 0.0);
  const double divisor = peak > 0.0 ? peak : 1.0;
  const LevelTable& levels = IntensityLevelsOver(divisor, settings.scale);
  const float* magnitudes = store.magnitudes.Data();
  const auto rows = std::size_t(store.magnitudes.Height());
  WalkColumns(store, 0, store.lastCol, [&](int x, int y, ApSample s) {
    const double m = magnitudes[std::size_t(x) * rows + std::size_t(y)];
    rasters.field.SetPixel(x, y, Grey(levels.Level(DoubleKey(intensity(m, s.phase)))));
  });
  // The legend as a field of peak 1: its fractions are its intensities.
  const LevelTable& fractions = FractionLevelsOf(settings.scale, false).table;
  DrawLegendSquare(store, rasters, [&](ApSample s) {
    return Grey(fractions.Level(DoubleKey(intensity(s.amplitude / 255.0, s.phase))));
  });
}

void DrawIntensity(const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
                   const ColumnHook&) {
  if (settings.scale.kind != ScaleKind::kLinear) {
    DrawScaledIntensity(store, rasters, settings);
    return;
  }
  const IntensityLevels& levels = SharedIntensityLevels(settings.re2, settings.im2);
  auto colourOf = [&levels](ApSample s) { return Grey(levels[s.amplitude][s.phase]); };
  DrawLegendSquare(store, rasters, colourOf);
  DrawField(store, rasters, colourOf);
}

// What the fast hologram leaves where a level lies too close to a half: no grey has all bits set.
constexpr std::int32_t kUnsettled = -1;

// The fast level of one sample, or -1 when it lies too close to a half.
int FastFringeSample(ApSample s, double cosX, double sinX, double cosY, double sinY,
                     const ByteTables& bytes) {
  const ByteTables::Pair phase = bytes.phase[s.phase];
  const ByteTables::Pair fringe = bytes.fringe[s.amplitude];
  const double cosine = FringeCosine(phase.first, phase.second, CosOfSum(cosX, sinX, cosY, sinY),
                                     SinOfSum(cosX, sinX, cosY, sinY));
  return SettledLevel(FastFringeLevel(fringe.first, fringe.second, cosine));
}

// The fast levels of one column of a hologram, rows 0..lastRow, -1 where a level lies too
// close to a half. The reference's phase at row y of the column is x kx + y ky, given by the
// cosine and sine of x kx and of each y ky. Two rows at a time in SSE2, the same operations in
// the same order as FastFringeSample.
ORVANEL_VECTOR_CLONES void FastFringeColumn(const ApSample* column, int lastRow, double cosX,
                                            double sinX, const double* cosY, const double* sinY,
                                            const ByteTables& bytes, std::int32_t* greys) {
  int y = 0;
#if ORVANEL_SSE2
  const __m128d cx = _mm_set1_pd(cosX);
  const __m128d sx = _mm_set1_pd(sinX);
  const __m128d half = _mm_set1_pd(0.5);
  const __m128d low = _mm_set1_pd(kLevelMargin);
  const __m128d high = _mm_set1_pd(1.0 - kLevelMargin);
  const __m128i unsettled = _mm_set1_epi32(-1);
  for (; y + 1 <= lastRow; y += 2) {
    const ApSample s0 = column[y];
    const ApSample s1 = column[y + 1];
    const __m128d phase0 = _mm_load_pd(&bytes.phase[s0.phase].first);
    const __m128d phase1 = _mm_load_pd(&bytes.phase[s1.phase].first);
    const __m128d fringe0 = _mm_load_pd(&bytes.fringe[s0.amplitude].first);
    const __m128d fringe1 = _mm_load_pd(&bytes.fringe[s1.amplitude].first);
    const __m128d cy = _mm_loadu_pd(cosY + y);
    const __m128d sy = _mm_loadu_pd(sinY + y);
    const __m128d cosPsi = _mm_sub_pd(_mm_mul_pd(cx, cy), _mm_mul_pd(sx, sy));
    const __m128d sinPsi = _mm_add_pd(_mm_mul_pd(sx, cy), _mm_mul_pd(cx, sy));
    const __m128d cosine = _mm_add_pd(_mm_mul_pd(_mm_unpacklo_pd(phase0, phase1), cosPsi),
                                      _mm_mul_pd(_mm_unpackhi_pd(phase0, phase1), sinPsi));
    const __m128d level = _mm_add_pd(_mm_unpacklo_pd(fringe0, fringe1),
                                     _mm_mul_pd(_mm_unpackhi_pd(fringe0, fringe1), cosine));
    const __m128d shifted = _mm_add_pd(level, half);
    const __m128i whole = _mm_cvttpd_epi32(shifted);
    const __m128d fraction = _mm_sub_pd(shifted, _mm_cvtepi32_pd(whole));
    const __m128d settled = _mm_and_pd(_mm_cmpgt_pd(fraction, low), _mm_cmplt_pd(fraction, high));
    // The two 64-bit masks to two 32-bit ones beside the two whole numbers.
    const __m128i settled32 = _mm_shuffle_epi32(_mm_castpd_si128(settled), _MM_SHUFFLE(3, 3, 2, 0));
    // The grey of the level, red, green and blue alike; all bits set where it is unsettled.
    const __m128i grey =
        _mm_or_si128(whole, _mm_or_si128(_mm_slli_epi32(whole, 8), _mm_slli_epi32(whole, 16)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(greys + y),
                     _mm_or_si128(grey, _mm_andnot_si128(settled32, unsettled)));
  }
#endif
  for (; y <= lastRow; ++y) {
    const int level = FastFringeSample(column[y], cosX, sinX, cosY[y], sinY[y], bytes);
    greys[y] = level < 0 ? kUnsettled : static_cast<std::int32_t>(Grey(unsigned(level)));
  }
}

// A hologram of a grid into its raster: the fast greys a column at a time, a strip of columns
// into a buffer, then into the raster's rows four by four, with the direct level for each that
// lies too close to a half.
template <typename Grid, int W, int H, typename Psi>
void DrawFringes(const Grid& grid, int lastCol, int lastRow, const double* cosX, const double* sinX,
                 const double* cosY, const double* sinY, Psi psiAt, Raster<W, H>& raster) {
  const ByteTables& bytes = SharedByteTables();
  // Columns a little over a multiple of 1 KiB apart (for the classic grid), so that the columns
  // read across a row fall into different sets of the cache; whole groups of four rows.
  const int columnPitch = (((lastRow + 1) + 3) & ~3) + 4;
  thread_local std::vector<std::int32_t> greyStore;
  greyStore.resize(std::size_t(kStripColumns) * std::size_t(columnPitch));
  const auto greys = [&](int column) {
    return greyStore.data() + std::size_t(column) * std::size_t(columnPitch);
  };
  const auto put = [&](int x0, int x, int y) {
    std::int32_t grey = greys(x - x0)[y];
    if (grey == kUnsettled)
      grey = static_cast<std::int32_t>(GreyOf(HologramLevel(grid[x][y], psiAt(x, y))));
    raster.SetPixel(x, y, static_cast<Rgb>(grey));
  };
  for (int x0 = 0; x0 <= lastCol; x0 += kStripColumns) {
    const int x1 = std::min(x0 + kStripColumns - 1, lastCol);
    for (int x = x0; x <= x1; ++x)
      FastFringeColumn(&grid[std::size_t(x)][0], lastRow, cosX[x], sinX[x], cosY, sinY, bytes,
                       greys(x - x0));
    for (int y = 0; y <= lastRow; y += 4)
      for (int x = x0; x <= x1; x += 4) {
#if ORVANEL_SSE2
        if (x + 3 <= x1 && y + 3 <= lastRow) {
          // Four columns of four rows become four rows of four columns.
          const auto column = [&](int k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(greys(x - x0 + k) + y));
          };
          const __m128i c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
          const __m128i t0 = _mm_unpacklo_epi32(c0, c1), t1 = _mm_unpacklo_epi32(c2, c3);
          const __m128i t2 = _mm_unpackhi_epi32(c0, c1), t3 = _mm_unpackhi_epi32(c2, c3);
          const __m128i rows[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                   _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
          // A grey has its top byte clear; only an unsettled one has the sign bit.
          const __m128i any = _mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3));
          if (_mm_movemask_ps(_mm_castsi128_ps(any)) == 0) {
            for (int k = 0; k < 4; ++k)
              _mm_storeu_si128(
                  reinterpret_cast<__m128i*>(raster.pixels.data() +
                                             std::size_t(y + k) * std::size_t(raster.Width()) +
                                             std::size_t(x)),
                  rows[k]);
            continue;
          }
        }
#endif
        for (int yy = y; yy <= std::min(y + 3, lastRow); ++yy)
          for (int xx = x; xx <= std::min(x + 3, x1); ++xx) put(x0, xx, yy);
      }
  }
}

// The cosines and sines of i k for i = 0..count - 1, kept from one redraw to the next: the
// reference's tilt changes far less often than the field is drawn, and these few hundred calls
// of the library are a good part of a redraw. One per thread and axis.
struct TiltAngles {
  double k = std::numeric_limits<double>::quiet_NaN();
  int count = 0;
  double cosines[kMaxGrid];
  double sines[kMaxGrid];

  void Take(double newK, int newCount) {
    if (std::bit_cast<std::uint64_t>(newK) == std::bit_cast<std::uint64_t>(k) && newCount <= count)
      return;
    for (int i = 0; i < newCount; ++i) {
      cosines[i] = std::cos(i * newK);
      sines[i] = std::sin(i * newK);
    }
    k = newK;
    count = newCount;
  }
};

void DrawHologram(const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
                  const ColumnHook&) {
  // The legend's reference is tilted along the rows only, whatever the field's tilt is: the
  // column's own phase is 0, whose cosine 1 and sine 0 leave the row's exactly as they are.
  struct LegendAngles {
    double ones[kLegendSize], zeros[kLegendSize], cosRow[kLegendSize], sinRow[kLegendSize];
  };
  static const LegendAngles legend = [] {
    LegendAngles a;
    for (int i = 0; i < kLegendSize; ++i) {
      a.ones[i] = 1.0;
      a.zeros[i] = 0.0;
      a.cosRow[i] = std::cos(i * kLegendTiltPerRow);
      a.sinRow[i] = std::sin(i * kLegendTiltPerRow);
    }
    return a;
  }();
  DrawFringes(
      store.legendMap, kLegendSize - 1, kLegendSize - 1, legend.ones, legend.zeros, legend.cosRow,
      legend.sinRow, [](int, int y) { return y * kLegendTiltPerRow; }, rasters.legend);

  // The tilt per pixel is held in single precision; that rounding shows in the fringes.
  const double kx = static_cast<float>(settings.holX * 2.0 * kPi / settings.imageWidth);
  const double ky = static_cast<float>(settings.holY * 2.0 * kPi / settings.imageHeight);
  const auto psiAt = [kx, ky](int x, int y) { return x * kx + y * ky; };
  const double widest =
      PhaseAngle(kByteValues - 1) + store.lastCol * std::abs(kx) + store.lastRow * std::abs(ky);
  if (!(widest < kFastFringeArgumentLimit)) {
    WalkColumns(store, 0, store.lastCol, [&](int x, int y, ApSample s) {
      rasters.field.SetPixel(x, y, GreyOf(HologramLevel(s, psiAt(x, y))));
    });
    return;
  }
  // x kx and y ky are exact in double (a float times a number below 2^29).
  thread_local TiltAngles columns, rows;
  columns.Take(kx, store.lastCol + 1);
  rows.Take(ky, store.lastRow + 1);
  DrawFringes(store.fieldMap, store.lastCol, store.lastRow, columns.cosines, columns.sines,
              rows.cosines, rows.sines, psiAt, rasters.field);
}

// A palette view: each sample's colour looked up in the colour tables, the legend disc only.
template <typename ColourOf>
void DrawPalette(const FieldStore& store, RasterSet& rasters, ColourOf colourOf) {
  DrawLegendDisc(store, rasters, colourOf);
  DrawField(store, rasters, colourOf);
}

void DrawRbPalette(const FieldStore& store, RasterSet& rasters, const ViewSettings&,
                   const ColumnHook&) {
  const RbPalette& rb = SharedColourTables().rb;
  DrawPalette(store, rasters, [&rb](ApSample s) { return rb[TableColumn(s.phase)]; });
}

void DrawUvPalette(const FieldStore& store, RasterSet& rasters, const ViewSettings&,
                   const ColumnHook&) {
  const auto& uv = SharedColourTables().yuv[kAmplitudeLevels - 1];
  DrawPalette(store, rasters, [&uv](ApSample s) { return uv[TableColumn(s.phase)]; });
}

// A table of rows of amplitude levels and columns of phases, the row of each sample the
// AmplitudeGrey of its magnitude over the field's largest, looked up from the magnitude's bits;
// the legend's of its amplitude byte.
template <typename Table>
void DrawScaledAmplitude(const FieldStore& store, RasterSet& rasters, const IntensityScale& scale,
                         const Table& table) {
  const double peak = LargestOverField(store, [](double m, std::uint8_t) { return m; });
  const double divisor = peak > 0.0 ? peak : 1.0;  // no amplitude anywhere: black
  const LevelTable& levels = AmplitudeLevelsOver(divisor, scale);
  const float* magnitudes = store.magnitudes.Data();
  const auto rows = std::size_t(store.magnitudes.Height());
  WalkColumns(store, 0, store.lastCol, [&](int x, int y, ApSample s) {
    const std::uint8_t level =
        levels.Level(FloatKey(magnitudes[std::size_t(x) * rows + std::size_t(y)]));
    rasters.field.SetPixel(x, y, table[level][TableColumn(s.phase)]);
  });
  const LevelTable& fractions = FractionLevelsOf(scale, true).table;
  DrawLegendDisc(store, rasters, [&](ApSample s) {
    return table[fractions.Level(DoubleKey(s.amplitude / 255.0))][TableColumn(s.phase)];
  });
}

void DrawYuvPalette(const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
                    const ColumnHook&) {
  const YuvTable& yuv = SharedColourTables().yuv;
  if (settings.scale.kind != ScaleKind::kLinear) {
    DrawScaledAmplitude(store, rasters, settings.scale, yuv);
    return;
  }
  DrawPalette(store, rasters,
              [&yuv](ApSample s) { return yuv[s.amplitude][TableColumn(s.phase)]; });
}

void DrawPhase(const FieldStore& store, RasterSet& rasters, const ViewSettings&,
               const ColumnHook&) {
  const CyclicPalette& cyclic = SharedPerceptualPalettes().cyclic;
  DrawPalette(store, rasters, [&cyclic](ApSample s) { return cyclic[TableColumn(s.phase)]; });
}

void DrawComplex(const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
                 const ColumnHook&) {
  DrawScaledAmplitude(store, rasters, settings.scale, SharedPerceptualPalettes().complex);
}

// The red or blue of a zero-line band at this phase; nothing where the grey intensity shows.
std::optional<Rgb> ZeroLineBand(std::uint8_t phase, int redBand) {
  // Red where the imaginary part changes sign (phase 0, pi), blue where the real part does
  // (pi/2, 3pi/2). Bytes >= 240 stay grey.
  const auto inBand = [phase](int start) { return phase >= start && phase < start + kBandWidth; };
  if (phase < redBand || inBand(kHalfTurn)) return kRed;
  if (inBand(kQuarterTurn) || inBand(kThreeQuarterTurn)) return kBlue;
  return std::nullopt;
}

// ZeroLineColour of every amplitude and phase byte as two lookups: the band colour of the phase,
// or (marked by kWhite, which no band has) the grey of the amplitude.
struct ZeroLineColours {
  explicit ZeroLineColours(int redBand) : greys(SharedByteTables().intensityLevel) {
    for (int p = 0; p < kByteValues; ++p)
      bands[std::size_t(p)] = ZeroLineBand(static_cast<std::uint8_t>(p), redBand).value_or(kWhite);
  }
  Rgb operator()(ApSample s) const {
    const Rgb band = bands[s.phase];
    return band != kWhite ? band : Grey(greys[s.amplitude]);
  }
  std::array<Rgb, kByteValues> bands;
  const std::array<std::uint8_t, kByteValues>& greys;
};

void DrawZeroLines(const FieldStore& store, RasterSet& rasters, const ViewSettings&,
                   const ColumnHook& beforeColumn) {
  DrawLegendDisc(store, rasters, ZeroLineColours(kLegendRedBand));
  const ZeroLineColours colourOf(kFieldRedBand);
  // The hook runs before every 25th column with the columns before it drawn and none after.
  for (int x0 = 0; x0 <= store.lastCol; x0 += kZeroLineColumnStride) {
    if (beforeColumn) beforeColumn();
    const int x1 = std::min(x0 + kZeroLineColumnStride - 1, int(store.lastCol));
    WalkColumns(store, x0, x1, [&rasters, &colourOf](int x, int y, ApSample s) {
      rasters.field.SetPixel(x, y, colourOf(s));
    });
  }
}

void DrawAnimationFrame(const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
                        const ColumnHook&) {
  const int redBand = (settings.animStep + 1) % kBands;
  const int greyBand = settings.animStep;
  const std::array<std::uint8_t, kByteValues>& greys = SharedByteTables().intensityLevel;
  // Bands 30 and 31 (phase bytes 240..255) match neither test and are never painted.
  auto paint = [redBand, greyBand, &greys](auto& raster, int x, int y, ApSample s) {
    const int band = s.phase >> kBandShift;
    if (band == redBand)
      raster.SetPixel(x, y, kRed);
    else if (band == greyBand)
      raster.SetPixel(x, y, Grey(greys[s.amplitude]));
  };
  WalkColumns(store, 0, store.lastCol,
              [&rasters, &paint](int x, int y, ApSample s) { paint(rasters.field, x, y, s); });
  for (int y = 0; y < kLegendSize; ++y)
    for (int x = 0; x < kLegendSize; ++x)
      if (InAnimationDisc(x, y)) paint(rasters.legend, x, y, store.legendMap[x][y]);
}

// A caption of the window, which the window shows in the user's language: Qt's lupdate finds it
// by this mark, in the window's context of texts (app/CMakeLists.txt).
#define ORVANEL_WINDOW_TEXT(context, text) text

constexpr ViewEntry kViews[] = {
    {.view = View::Intensity,
     .name = "intensity",
     .draw = DrawIntensity,
     .picture = PictureKind::kGrey,
     .legend = LegendShape::kSquare,
     .animated = false,
     .caption = ORVANEL_WINDOW_TEXT("Orvanel", "Intensity"),
     .objectName = "intensityButton",
     .button = {72, 69, 25}},
    {.view = View::Hologram,
     .name = "hologram",
     .draw = DrawHologram,
     .picture = PictureKind::kGrey,
     .legend = LegendShape::kSquare,
     .animated = false,
     .caption = ORVANEL_WINDOW_TEXT("Orvanel", "Hologram"),
     .objectName = "hologramButton",
     .button = {103, 77, 33}},
    {.view = View::Dynamic,
     .name = "dynamic",
     .draw = DrawAnimationFrame,
     .picture = PictureKind::kColour,
     .legend = LegendShape::kAnimationDisc,
     .animated = true,
     .caption = ORVANEL_WINDOW_TEXT("Orvanel", "Dynamic phase"),
     .objectName = "dynamicButton",
     .button = {135, 113, 33}},
    {.view = View::RbPalette,
     .name = "rb",
     .draw = DrawRbPalette,
     .picture = PictureKind::kColour,
     .legend = LegendShape::kDisc,
     .animated = false,
     .caption = ORVANEL_WINDOW_TEXT("Orvanel", "RB phase palette"),
     .objectName = "rbPaletteButton",
     .button = {168, 105, 25}},
    {.view = View::ZeroLines,
     .name = "zero",
     .draw = DrawZeroLines,
     .picture = PictureKind::kColour,
     .legend = LegendShape::kDisc,
     .animated = false,
     .caption = ORVANEL_WINDOW_TEXT("Orvanel", "Re, Im zero lines"),
     .objectName = "zeroLinesButton",
     .button = {192, 113, 25}},
    {.view = View::UvPalette,
     .name = "uv",
     .draw = DrawUvPalette,
     .picture = PictureKind::kColour,
     .legend = LegendShape::kDisc,
     .animated = false,
     .caption = ORVANEL_WINDOW_TEXT("Orvanel", "UV phase palette"),
     .objectName = "uvPaletteButton",
     .button = {215, 113, 33}},
    {.view = View::YuvPalette,
     .name = "yuv",
     .draw = DrawYuvPalette,
     .picture = PictureKind::kColour,
     .legend = LegendShape::kDisc,
     .animated = false,
     .caption = ORVANEL_WINDOW_TEXT("Orvanel", "YUV amplitude-phase palette"),
     .objectName = "yuvPaletteButton",
     .button = {249, 161, 22}},
    // The perceptual views, in a row under the specified ones, clear of the bare background at
    // (300, 300) where the readout says "out of zone".
    {.view = View::Phase,
     .name = "phase",
     .draw = DrawPhase,
     .picture = PictureKind::kColour,
     .legend = LegendShape::kDisc,
     .animated = false,
     .caption = ORVANEL_WINDOW_TEXT("Orvanel", "Phase"),
     .objectName = "phaseViewButton",
     .button = {284, 65, 22, 16}},
    {.view = View::Complex,
     .name = "complex",
     .draw = DrawComplex,
     .picture = PictureKind::kColour,
     .legend = LegendShape::kDisc,
     .animated = false,
     .caption = ORVANEL_WINDOW_TEXT("Orvanel", "Complex"),
     .objectName = "complexViewButton",
     .button = {284, 81, 22, 88}},
};

constexpr bool InTheOrderOfView() {
  for (std::size_t i = 0; i < std::size(kViews); ++i)
    if (kViews[i].view != View(i)) return false;
  return true;
}
static_assert(InTheOrderOfView(), "kViews lists every view at its place in View");

}  // namespace

std::span<const ViewEntry> Views() { return kViews; }

const ViewEntry& ViewOf(View view) { return kViews[std::size_t(view)]; }

std::string_view ViewName(View view) { return ViewOf(view).name; }

std::string ViewNames(std::string_view separator) {
  std::string names;
  for (const ViewEntry& entry : kViews)
    names.append(names.empty() ? "" : separator).append(entry.name);
  return names;
}

std::optional<View> ViewFromName(std::string_view name) {
  for (const ViewEntry& entry : kViews)
    if (entry.name == name) return entry.view;
  return std::nullopt;
}

bool UsesScale(View view) {
  return view == View::Intensity || view == View::YuvPalette || view == View::Complex;
}

std::uint8_t IntensityLevel(std::uint8_t amplitude) {
  const double a = amplitude / 255.0;
  return static_cast<std::uint8_t>(Round(a * a * 255.0));
}

Rgb ZeroLineColour(std::uint8_t amplitude, std::uint8_t phase, int redBand) {
  return ZeroLineBand(phase, redBand).value_or(Grey(IntensityLevel(amplitude)));
}

void DrawView(View view, const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
              const ColumnHook& beforeZeroLineColumn) {
  ViewOf(view).draw(store, rasters, settings, beforeZeroLineColumn);
}

}  // namespace orvanel
