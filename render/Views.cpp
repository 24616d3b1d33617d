#include "render/Views.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "model/Viewport.h"
#include "platform/SharedWork.h"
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
// The kernels of the log and power-law scales look their tables up sixteen (or eight) pixels at
// a time where the processor has AVX-512, with the same operations in the same order.
#include "platform/Avx512.h"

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
// The field is held column by column and its picture row by row. A view colours the field a
// tile at a time: each column of the tile down its samples (and magnitudes) into a buffer, then
// the buffer into the picture's rows, sixteen (or four) rows of as many pixels at a time, so
// that the grids are read and the picture is written in the order they lie in memory. A tile is
// 64 columns wide, four 64-byte lines of a picture's row (the picture's rows are far apart, a
// page each at 1024 pixels, and a tile writes a few neighbouring lines of each), and up to 128
// rows high: 36 KiB of colours.
constexpr int kTileColumns = 64;
constexpr int kTileRows = 128;
// Columns of the tile 576 bytes apart, 9 lines of the cache, so that the ones read across a row
// fall into different sets of it and each begins a line.
constexpr int kTilePitch = kTileRows + 16;
// A colour's top byte is clear. One with its top bit set marks a pixel the view settles on its
// own: a hologram level too close to a half, a pixel the animation leaves as it was.
constexpr Rgb kMarked = 0x80000000u;
constexpr bool IsMarked(Rgb c) { return (c & kMarked) != 0; }

double PhaseAngle(std::uint8_t phase) { return phase * kPhaseStep; }

// Phase bytes 240..255 can come straight from a map file; they are shown as the phase they
// denote, one turn lower, so that the 240-column tables are never read past their end.
constexpr unsigned TableColumn(unsigned phase) {
  return phase >= kPhaseSteps ? phase - kPhaseSteps : phase;
}
static_assert(TableColumn(kByteValues - 1) == (kByteValues - 1) % kPhaseSteps);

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

// paint(x, y, sample) for the columns first..last of the extent, a pixel at a time: the
// direct computations that the tiles below stand in for.
template <typename Paint>
void WalkColumns(const FieldStore& store, int first, int last, Paint paint) {
  for (int x0 = first; x0 <= last; x0 += kTileColumns) {
    const int x1 = std::min(x0 + kTileColumns - 1, last);
    for (int y = 0; y <= store.lastRow; ++y)
      for (int x = x0; x <= x1; ++x) paint(x, y, store.fieldMap[x][y]);
  }
}

#if ORVANEL_AVX512_KERNELS
// Sixteen pixels of a row; where one is marked (kept is set), the picture's own stays. Where
// the row is streamed, it is written past the caches (when it fills a 64-byte line).
ORVANEL_AVX512 inline void PutRow(Rgb* at, __m512i colours, bool kept, bool streamed) {
  if (kept)
    _mm512_mask_storeu_epi32(at, _mm512_cmpge_epi32_mask(colours, _mm512_setzero_si512()), colours);
  else if (streamed && (reinterpret_cast<std::uintptr_t>(at) & 63) == 0)
    _mm512_stream_si512(reinterpret_cast<__m512i*>(at), colours);
  else
    _mm512_storeu_si512(at, colours);
}

// Sixteen rows of a full tile into the picture, each a 64-byte row of 16 pixels: the tile's
// columns from, kTilePitch apart, become the rows at to, width apart. Where a pixel is marked
// the picture keeps its own when keep is set; otherwise nothing is written and false returned.
// Streamed rows go past the caches.
ORVANEL_AVX512 bool PutSixteenRows(const Rgb* from, Rgb* to, std::size_t width, bool keep,
                                   bool streamed) {
  __m512i c[16];
  __m512i any = _mm512_setzero_si512();
  for (int k = 0; k < 16; ++k) {
    c[k] = _mm512_load_si512(from + std::size_t(k) * kTilePitch);
    any = _mm512_or_si512(any, c[k]);
  }
  const bool marked = _mm512_cmplt_epi32_mask(any, _mm512_setzero_si512()) != 0;
  if (marked && !keep) return false;
  // Pairs of columns, then fours: u[4n + q] holds in its 128-bit lane L row 4L + q of
  // columns 4n..4n + 3.
  __m512i t[16], u[16];
  for (int m = 0; m < 8; ++m) {
    t[2 * m] = _mm512_unpacklo_epi32(c[2 * m], c[2 * m + 1]);
    t[2 * m + 1] = _mm512_unpackhi_epi32(c[2 * m], c[2 * m + 1]);
  }
  for (int n = 0; n < 4; ++n) {
    u[4 * n] = _mm512_unpacklo_epi64(t[4 * n], t[4 * n + 2]);
    u[4 * n + 1] = _mm512_unpackhi_epi64(t[4 * n], t[4 * n + 2]);
    u[4 * n + 2] = _mm512_unpacklo_epi64(t[4 * n + 1], t[4 * n + 3]);
    u[4 * n + 3] = _mm512_unpackhi_epi64(t[4 * n + 1], t[4 * n + 3]);
  }
  for (int q = 0; q < 4; ++q) {
    // The lanes L of the four groups of columns side by side.
    const __m512i even01 = _mm512_shuffle_i32x4(u[q], u[4 + q], 0x88);
    const __m512i odd01 = _mm512_shuffle_i32x4(u[q], u[4 + q], 0xDD);
    const __m512i even23 = _mm512_shuffle_i32x4(u[8 + q], u[12 + q], 0x88);
    const __m512i odd23 = _mm512_shuffle_i32x4(u[8 + q], u[12 + q], 0xDD);
    PutRow(to + std::size_t(q) * width, _mm512_shuffle_i32x4(even01, even23, 0x88), marked,
           streamed);
    PutRow(to + std::size_t(8 + q) * width, _mm512_shuffle_i32x4(even01, even23, 0xDD), marked,
           streamed);
    PutRow(to + std::size_t(4 + q) * width, _mm512_shuffle_i32x4(odd01, odd23, 0x88), marked,
           streamed);
    PutRow(to + std::size_t(12 + q) * width, _mm512_shuffle_i32x4(odd01, odd23, 0xDD), marked,
           streamed);
  }
  return true;
}
#endif

// From this many pixels on, a picture outgrows a core's second-level cache.
constexpr long kStreamedPixels = 1L << 18;

// What a view does with the pixels it marks.
enum class Marks {
  kResolve,  // resolve(x, y) gives the pixel's colour
  kKeep,     // the picture keeps the pixel it has
};

// Columns first..last, rows 0..lastRow of a picture, a tile at a time: colourColumn(x, y0, rows,
// colours) gives the colours of rows y0..y0 + rows - 1 of column x, which go to the picture.
template <Marks kMarks, typename Picture, typename ColourColumn, typename Resolve>
void DrawTileColumns(Picture& picture, int first, int last, int lastRow,
                     const ColourColumn& colourColumn, const Resolve& resolve) {
  alignas(64) thread_local std::array<Rgb, std::size_t(kTileColumns) * kTilePitch> tile;
  const auto width = std::size_t(picture.Width());
  // A picture larger than a core's second-level cache is written past the caches, so that it
  // does not push out the tables a view looks its colours up in.
  const bool streamed = long(width) * long(picture.Height()) >= kStreamedPixels;
  Rgb* const pixels = picture.pixels.data();
  const auto settle = [&](int x, int y, Rgb colour) {
    Rgb& pixel = pixels[std::size_t(y) * width + std::size_t(x)];
    if (!IsMarked(colour))
      pixel = colour;
    else if constexpr (kMarks == Marks::kResolve)
      pixel = resolve(x, y);
  };
  for (int x0 = first; x0 <= last; x0 += kTileColumns) {
    const int columns = std::min(kTileColumns, last - x0 + 1);
    for (int y0 = 0; y0 <= lastRow; y0 += kTileRows) {
      const int rows = std::min(kTileRows, lastRow - y0 + 1);
      for (int i = 0; i < columns; ++i)
        colourColumn(x0 + i, y0, rows, tile.data() + std::size_t(i) * kTilePitch);
      int whole = 0;  // rows put by sixteen
#if ORVANEL_AVX512_KERNELS
      if (columns % 16 == 0 && HasAvx512())
        for (; whole + 16 <= rows; whole += 16)
          for (int i = 0; i < columns; i += 16) {
            Rgb* const to = pixels + std::size_t(y0 + whole) * width + std::size_t(x0 + i);
            const Rgb* const from = tile.data() + std::size_t(i) * kTilePitch + std::size_t(whole);
            if (!PutSixteenRows(from, to, width, kMarks == Marks::kKeep, streamed))
              for (int rr = whole; rr < whole + 16; ++rr)
                for (int ii = i; ii < i + 16; ++ii)
                  settle(x0 + ii, y0 + rr, tile[std::size_t(ii) * kTilePitch + std::size_t(rr)]);
          }
#endif
      for (int r = whole; r < rows; r += 4)
        for (int i = 0; i < columns; i += 4) {
          const Rgb* const from = tile.data() + std::size_t(i) * kTilePitch + std::size_t(r);
#if ORVANEL_SSE2
          if (i + 4 <= columns && r + 4 <= rows) {
            // Four columns of four rows become four rows of four columns.
            const auto column = [from](int k) {
              return _mm_load_si128(reinterpret_cast<const __m128i*>(from + k * kTilePitch));
            };
            const __m128i c0 = column(0), c1 = column(1), c2 = column(2), c3 = column(3);
            const __m128i t0 = _mm_unpacklo_epi32(c0, c1), t1 = _mm_unpacklo_epi32(c2, c3);
            const __m128i t2 = _mm_unpackhi_epi32(c0, c1), t3 = _mm_unpackhi_epi32(c2, c3);
            const __m128i rowsOf[4] = {_mm_unpacklo_epi64(t0, t1), _mm_unpackhi_epi64(t0, t1),
                                       _mm_unpacklo_epi64(t2, t3), _mm_unpackhi_epi64(t2, t3)};
            Rgb* const to = pixels + std::size_t(y0 + r) * width + std::size_t(x0 + i);
            const auto row = [to, width](int k) {
              return reinterpret_cast<__m128i*>(to + std::size_t(k) * width);
            };
            const __m128i any = _mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3));
            if (_mm_movemask_ps(_mm_castsi128_ps(any)) == 0) {
              for (int k = 0; k < 4; ++k) _mm_storeu_si128(row(k), rowsOf[k]);
              continue;
            }
            if constexpr (kMarks == Marks::kKeep) {
              for (int k = 0; k < 4; ++k) {
                const __m128i keep = _mm_srai_epi32(rowsOf[k], 31);
                const __m128i kept = _mm_and_si128(keep, _mm_loadu_si128(row(k)));
                _mm_storeu_si128(row(k), _mm_or_si128(_mm_andnot_si128(keep, rowsOf[k]), kept));
              }
              continue;
            }
          }
#endif
          for (int rr = r; rr < std::min(r + 4, rows); ++rr)
            for (int ii = i; ii < std::min(i + 4, columns); ++ii)
              settle(x0 + ii, y0 + rr, tile[std::size_t(ii) * kTilePitch + std::size_t(rr)]);
        }
    }
  }
#if ORVANEL_SSE2
  // Streamed rows are ordered before whatever this thread does next, handing the picture over
  // included.
  if (streamed) _mm_sfence();
#endif
}

// From this many pixels on, a picture is drawn by two threads, each a strip of columns at a
// time: below it the second thread's share would not pay for handing it over.
constexpr long kSharedPixels = 1L << 18;
// A strip is a tile wide, so that no 64-byte line of the picture is written by both.
constexpr int kStripColumns = kTileColumns;

// DrawTileColumns over columns first..last, strip by strip on this thread and the helper for
// large pictures. colourColumn and resolve are called from both threads: they read only what the
// view set up before (the tables handed in, never a table kept per thread).
template <Marks kMarks, typename Picture, typename ColourColumn, typename Resolve>
void DrawTiles(Picture& picture, int first, int last, int lastRow, ColourColumn colourColumn,
               Resolve resolve) {
  const long pixels = long(last - first + 1) * long(lastRow + 1);
  if (pixels < kSharedPixels) {
    DrawTileColumns<kMarks>(picture, first, last, lastRow, colourColumn, resolve);
    return;
  }
  const int strips = (last - first + kStripColumns) / kStripColumns;
  ShareParts(strips, [&](int k) {
    const int x0 = first + k * kStripColumns;
    DrawTileColumns<kMarks>(picture, x0, std::min(x0 + kStripColumns - 1, last), lastRow,
                            colourColumn, resolve);
  });
}

// The field's tiles; where a view marks a pixel, the picture keeps the one it has.
template <typename ColourColumn>
void DrawFieldTiles(const FieldStore& store, RasterSet& rasters, int first, int last,
                    ColourColumn colourColumn) {
  DrawTiles<Marks::kKeep>(rasters.field, first, last, store.lastRow, colourColumn,
                          [](int, int) { return kWhite; });
}

const ApSample* ColumnSamples(const FieldStore& store, int x, int y0) {
  return &store.fieldMap[std::size_t(x)][0] + y0;
}
const float* ColumnMagnitudes(const FieldStore& store, int x, int y0) {
  return store.magnitudes.Data() + std::size_t(x) * std::size_t(store.magnitudes.Height()) +
         std::size_t(y0);
}

// The column kernels: the colours of a column's samples, each from its own bytes (and
// magnitude), in plain loops that the compiler turns into vector code where it can.

// A colour of each phase byte: the phase palettes.
ORVANEL_VECTOR_CLONES void ColoursOfPhase(const ApSample* samples, int rows, const Rgb* ofPhase,
                                          Rgb* colours) {
  for (int y = 0; y < rows; ++y) colours[y] = ofPhase[samples[y].phase];
}

// A grey of each amplitude and phase byte, levels[amplitude][phase]: the intensity.
ORVANEL_VECTOR_CLONES void GreysOfBothBytes(const ApSample* samples, int rows,
                                            const std::uint8_t* levels, Rgb* colours) {
  for (int y = 0; y < rows; ++y) {
    const unsigned level = levels[unsigned(samples[y].amplitude) * kByteValues + samples[y].phase];
    colours[y] = Grey(level);
  }
}

// A colour of each amplitude byte and phase step, table[amplitude][step]: the YUV palette.
ORVANEL_VECTOR_CLONES void ColoursOfBothBytes(const ApSample* samples, int rows, const Rgb* table,
                                              Rgb* colours) {
  for (int y = 0; y < rows; ++y)
    colours[y] =
        table[unsigned(samples[y].amplitude) * kPhaseSteps + TableColumn(samples[y].phase)];
}

// The band colour of the phase, or (kWhite: no band) the grey of the amplitude: the zero lines.
ORVANEL_VECTOR_CLONES void ZeroLineColours(const ApSample* samples, int rows, const Rgb* bands,
                                           const Rgb* greys, Rgb* colours) {
  for (int y = 0; y < rows; ++y) {
    const Rgb band = bands[samples[y].phase];
    colours[y] = band != kWhite ? band : greys[samples[y].amplitude];
  }
}

// One frame of the animation: red in the red band, the grey of the amplitude in the grey band,
// and the rest marked to stay as it was.
ORVANEL_VECTOR_CLONES void AnimationColours(const ApSample* samples, int rows, int redBand,
                                            int greyBand, const Rgb* greys, Rgb* colours) {
  for (int y = 0; y < rows; ++y) {
    const int band = samples[y].phase >> kBandShift;
    colours[y] = band == redBand ? kRed : band == greyBand ? greys[samples[y].amplitude] : kMarked;
  }
}

// The grey of each intensity m m weight[phase] on a log or power-law scale, from its bits.
template <typename Levels>
void ScaledIntensityGreys(const ApSample* samples, const float* magnitudes, int rows,
                          const double* weights, const Levels levels, Rgb* __restrict colours) {
  for (int y = 0; y < rows; ++y) {
    const double m = magnitudes[y];
    colours[y] = Grey(levels.Level(DoubleKey(m * m * weights[samples[y].phase])));
  }
}

// table[level][step] with the level of each magnitude on a log or power-law scale.
template <typename Levels>
void ScaledAmplitudeColours(const ApSample* samples, const float* magnitudes, int rows,
                            const Levels levels, const Rgb* table, Rgb* __restrict colours) {
  // The levels first, then the colours: two short loops keep their values in registers.
  std::array<std::uint8_t, kTileRows> rowOf;
  for (int y = 0; y < rows; ++y) rowOf[std::size_t(y)] = levels.Level(FloatKey(magnitudes[y]));
  for (int y = 0; y < rows; ++y)
    colours[y] =
        table[unsigned(rowOf[std::size_t(y)]) * kPhaseSteps + TableColumn(samples[y].phase)];
}

#if ORVANEL_AVX512_KERNELS

// g++ 12 does not see the buffers below filled by vector stores before they are read.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Look-ups one at a time: a processor keeps many of them in flight, where a vector's gather
// waits for all sixteen. Never inlined into the vector code, which would make gathers of them.
// The keys' buckets are given, bases[last + 1] for the keys below the first threshold.

// table[level][column] of each key: the amplitude-phase views.
__attribute__((noinline)) void LookUpColours(const std::uint32_t* keys,
                                             const std::uint32_t* buckets,
                                             const std::uint32_t* columns, int count,
                                             const LevelTable::Flat& levels, const Rgb* table,
                                             Rgb* __restrict colours) {
  const std::uint8_t* const bases = levels.bases;
  const std::uint64_t* const thresholds = levels.thresholds;
  for (int k = 0; k < count; ++k) {
    const unsigned base = bases[buckets[k]];
    const unsigned level = base + (keys[k] >= thresholds[base + 1]);
    colours[k] = table[level * kPhaseSteps + columns[k]];
  }
}

// The level of each key: the intensity view.
__attribute__((noinline)) void LookUpLevels(const std::uint64_t* keys, const std::uint32_t* buckets,
                                            int count, const LevelTable::Flat& levels,
                                            std::uint32_t* __restrict out) {
  const std::uint8_t* const bases = levels.bases;
  const std::uint64_t* const thresholds = levels.thresholds;
  for (int k = 0; k < count; ++k) {
    const unsigned base = bases[buckets[k]];
    out[k] = base + (keys[k] >= thresholds[base + 1]);
  }
}

// The keys of eight intensities (NaN and the negative numbers as 0) and their buckets, stored.
struct IntensityBuckets {
  __m512i low, last, below, infinity;
  __m128i shift;
  ORVANEL_AVX512 explicit IntensityBuckets(const LevelTable::Flat& levels)
      : low(_mm512_set1_epi64(static_cast<long long>(levels.low))),
        last(_mm512_set1_epi64(static_cast<long long>(levels.last))),
        below(_mm512_set1_epi64(static_cast<long long>(levels.last + 1))),
        infinity(_mm512_set1_epi64(static_cast<long long>(kDoubleInfinityKey))),
        shift(_mm_cvtsi32_si128(levels.shift)) {}
  ORVANEL_AVX512 void Store(__m512d intensity, std::uint64_t* keys, std::uint32_t* buckets) const {
    __m512i key = _mm512_castpd_si512(intensity);
    key = _mm512_maskz_mov_epi64(_mm512_cmple_epu64_mask(key, infinity), key);
    _mm512_store_si512(keys, key);
    const __m512i bucket =
        _mm512_min_epu64(_mm512_srl_epi64(_mm512_sub_epi64(key, low), shift), last);
    _mm256_store_si256(reinterpret_cast<__m256i*>(buckets),
                       _mm512_cvtepi64_epi32(_mm512_mask_mov_epi64(
                           below, _mm512_cmpge_epu64_mask(key, low), bucket)));
  }
};

// The greys of the levels of count keys in their buckets (count a multiple of eight).
ORVANEL_AVX512 void GreysOfBuckets(const std::uint64_t* keys, const std::uint32_t* buckets,
                                   int count, const LevelTable::Flat& levels,
                                   Rgb* __restrict colours) {
  alignas(64) std::array<std::uint32_t, kTileRows> found;
  LookUpLevels(keys, buckets, count, levels, found.data());
  for (int y = 0; y < count; y += 8) {
    const __m256i level = _mm256_load_si256(reinterpret_cast<const __m256i*>(found.data() + y));
    // Grey: the level in red, green and blue.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(colours + y),
                        _mm256_mullo_epi32(level, _mm256_set1_epi32(0x010101)));
  }
}

// The weight of each sample's phase.
__attribute__((noinline)) void LookUpWeights(const ApSample* samples, int count,
                                             const double* weights, double* __restrict out) {
  for (int k = 0; k < count; ++k) out[k] = weights[samples[k].phase];
}

// The phase weights as a few distinct numbers and, for every phase byte, which of them it has:
// with both boxes set the 256 weights, cos^2 + sin^2 rounded, are four numbers next to 1, which
// a vector looks up in registers instead of memory. Fits when there are at most eight.
struct WeightClasses {
  bool fits = false;
  alignas(64) std::array<std::uint8_t, kByteValues> ofByte{};
  alignas(64) std::array<double, 8> weights{};
};

WeightClasses ClassesOf(const std::array<double, kByteValues>& weights) {
  WeightClasses classes;
  int count = 0;
  for (int p = 0; p < kByteValues; ++p) {
    const double w = weights[std::size_t(p)];
    int k = 0;
    // Compared by bits: -0 and 0 are different weights to multiply by.
    while (k < count && std::bit_cast<std::uint64_t>(classes.weights[std::size_t(k)]) !=
                            std::bit_cast<std::uint64_t>(w))
      ++k;
    if (k == count) {
      if (count == 8) return {};
      classes.weights[std::size_t(count++)] = w;
    }
    classes.ofByte[std::size_t(p)] = static_cast<std::uint8_t>(k);
  }
  classes.fits = true;
  return classes;
}

// The weights of eight samples' phases, from the classes held in registers: the class of every
// byte of the sixteen (amplitudes too), then the phases' classes, the odd bytes, as weights.
struct WeightLookUp {
  __m512i byClass0, byClass1, byClass2, byClass3;
  __m512d weights;
};

ORVANEL_AVX512_VBMI inline WeightLookUp LoadWeightLookUp(const WeightClasses& classes) {
  const std::uint8_t* const of = classes.ofByte.data();
  return {_mm512_load_si512(of), _mm512_load_si512(of + 64), _mm512_load_si512(of + 128),
          _mm512_load_si512(of + 192), _mm512_load_pd(classes.weights.data())};
}

ORVANEL_AVX512_VBMI inline __m512d WeightsOfEight(const WeightLookUp& look,
                                                  const ApSample* samples) {
  static_assert(sizeof(ApSample) == 2 && offsetof(ApSample, phase) == 1);
  const __m512i bytes =
      _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
  const __m512i low = _mm512_permutex2var_epi8(look.byClass0, bytes, look.byClass1);
  const __m512i high = _mm512_permutex2var_epi8(look.byClass2, bytes, look.byClass3);
  const __m512i cls = _mm512_mask_mov_epi8(low, _mm512_movepi8_mask(bytes), high);
  const __m512i index = _mm512_srli_epi64(_mm512_cvtepu16_epi64(_mm512_castsi512_si128(cls)), 8);
  return _mm512_permutexvar_pd(index, look.weights);
}

// ScaledIntensityGreys eight pixels at a time with the weights in registers, the level
// look-ups one at a time.
ORVANEL_AVX512_VBMI void ScaledIntensityGreysOfClasses(
    const ApSample* samples, const float* magnitudes, int rows, const double* weights,
    const WeightClasses& classes, const LevelTable::Flat& levels, Rgb* __restrict colours) {
  alignas(64) std::array<std::uint64_t, kTileRows> keys;
  alignas(64) std::array<std::uint32_t, kTileRows> buckets;
  const WeightLookUp look = LoadWeightLookUp(classes);
  const IntensityBuckets bucketsOf(levels);
  const int whole = rows & ~7;
  for (int y = 0; y < whole; y += 8) {
    const __m512d m = _mm512_cvtps_pd(_mm256_loadu_ps(magnitudes + y));
    bucketsOf.Store(_mm512_mul_pd(_mm512_mul_pd(m, m), WeightsOfEight(look, samples + y)),
                    keys.data() + y, buckets.data() + y);
  }
  GreysOfBuckets(keys.data(), buckets.data(), whole, levels, colours);
  ScaledIntensityGreys(samples + whole, magnitudes + whole, rows - whole, weights, levels,
                       colours + whole);
}

// The largest intensity m m weight[phase] of columns first..last (a NaN is passed over), eight
// running maxima down each column, the weights in registers.
ORVANEL_AVX512_VBMI double LargestIntensityOfClasses(const FieldStore& store, const double* weights,
                                                     const WeightClasses& classes, int first,
                                                     int last) {
  const WeightLookUp look = LoadWeightLookUp(classes);
  __m512d largest = _mm512_setzero_pd();
  double rest = 0.0;
  const int rows = store.lastRow + 1;
  const int whole = rows & ~7;
  for (int x = first; x <= last; ++x) {
    const float* m = ColumnMagnitudes(store, x, 0);
    const ApSample* s = ColumnSamples(store, x, 0);
    for (int y = 0; y < whole; y += 8) {
      const __m512d v = _mm512_cvtps_pd(_mm256_loadu_ps(m + y));
      // Where the intensity is NaN, max gives its second operand: the maxima so far.
      largest =
          _mm512_max_pd(_mm512_mul_pd(_mm512_mul_pd(v, v), WeightsOfEight(look, s + y)), largest);
    }
    for (int y = whole; y < rows; ++y) {
      const double v = m[y];
      rest = std::max(rest, v * v * weights[s[y].phase]);
    }
  }
  return std::max(_mm512_reduce_max_pd(largest), rest);
}

// ScaledAmplitudeColours with its arithmetic sixteen pixels at a time and its look-ups one at a
// time, for a table over the keys of floats.
ORVANEL_AVX512 void ScaledAmplitudeColours16(const ApSample* samples, const float* magnitudes,
                                             int rows, const LevelTable::Flat& levels,
                                             const Rgb* table, Rgb* __restrict colours) {
  alignas(64) std::array<std::uint32_t, kTileRows> keys, buckets, columns;
  const __m512i low = _mm512_set1_epi32(static_cast<int>(std::min<std::uint64_t>(levels.low, ~0u)));
  const __m512i last = _mm512_set1_epi32(static_cast<int>(levels.last));
  const __m512i below = _mm512_set1_epi32(static_cast<int>(levels.last + 1));
  const __m512i steps = _mm512_set1_epi32(kPhaseSteps);
  const int whole = rows & ~15;
  for (int y = 0; y < whole; y += 16) {
    __m512i key = _mm512_loadu_si512(magnitudes + y);
    // NaN and the negative numbers: 0.
    key = _mm512_maskz_mov_epi32(_mm512_cmple_epu32_mask(key, _mm512_set1_epi32(kFloatInfinityKey)),
                                 key);
    _mm512_store_si512(keys.data() + y, key);
    const __m512i bucket = _mm512_min_epu32(
        _mm512_srl_epi32(_mm512_sub_epi32(key, low), _mm_cvtsi32_si128(levels.shift)), last);
    _mm512_store_si512(buckets.data() + y,
                       _mm512_mask_mov_epi32(below, _mm512_cmpge_epu32_mask(key, low), bucket));
    static_assert(offsetof(ApSample, phase) == 1);
    const __m512i phase = _mm512_srli_epi32(
        _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + y))),
        8);
    // TableColumn: bytes 240..255 one turn lower; below 240 the difference wraps above.
    _mm512_store_si512(columns.data() + y, _mm512_min_epu32(phase, _mm512_sub_epi32(phase, steps)));
  }
  LookUpColours(keys.data(), buckets.data(), columns.data(), whole, levels, table, colours);
  for (int y = whole; y < rows; ++y)
    colours[y] = table[unsigned(levels.Level(FloatKey(magnitudes[y]))) * kPhaseSteps +
                       TableColumn(samples[y].phase)];
}

// ScaledIntensityGreys with its arithmetic eight pixels at a time and its look-ups one at a
// time.
ORVANEL_AVX512 void ScaledIntensityGreys16(const ApSample* samples, const float* magnitudes,
                                           int rows, const double* weights,
                                           const LevelTable::Flat& levels,
                                           Rgb* __restrict colours) {
  alignas(64) std::array<double, kTileRows> intensities;
  alignas(64) std::array<std::uint32_t, kTileRows> buckets;
  const int whole = rows & ~7;
  LookUpWeights(samples, whole, weights, intensities.data());
  // The keys take the weights' places.
  auto* const keys = reinterpret_cast<std::uint64_t*>(intensities.data());
  const IntensityBuckets bucketsOf(levels);
  for (int y = 0; y < whole; y += 8) {
    const __m512d m = _mm512_cvtps_pd(_mm256_loadu_ps(magnitudes + y));
    bucketsOf.Store(_mm512_mul_pd(_mm512_mul_pd(m, m), _mm512_load_pd(intensities.data() + y)),
                    keys + y, buckets.data() + y);
  }
  GreysOfBuckets(keys, buckets.data(), whole, levels, colours);
  ScaledIntensityGreys(samples + whole, magnitudes + whole, rows - whole, weights, levels,
                       colours + whole);
}
#pragma GCC diagnostic pop
#endif

// A 240-step phase palette over every phase byte.
std::array<Rgb, kByteValues> OverPhaseBytes(const std::array<Rgb, kPhaseSteps>& palette) {
  std::array<Rgb, kByteValues> colours;
  for (unsigned p = 0; p < kByteValues; ++p) colours[p] = palette[TableColumn(p)];
  return colours;
}

// The grey Round(A^2 / 255) of each amplitude byte, as colours.
const std::array<Rgb, kByteValues>& AmplitudeGreys() {
  static const std::array<Rgb, kByteValues> greys = [] {
    std::array<Rgb, kByteValues> g;
    for (int a = 0; a < kByteValues; ++a)
      g[std::size_t(a)] = Grey(SharedByteTables().intensityLevel[std::size_t(a)]);
    return g;
  }();
  return greys;
}

// The largest of part(first, last) over the field's columns, by strips on two threads for
// large fields: the same number whichever thread finds each strip's.
template <typename T, typename Part>
T LargestOverColumns(const FieldStore& store, Part part) {
  const long pixels = long(store.lastCol + 1) * long(store.lastRow + 1);
  if (pixels < kSharedPixels) return part(0, int(store.lastCol));
  const int strips = (store.lastCol + kStripColumns) / kStripColumns;
  std::vector<T> largest(std::size_t(strips), T(0));
  ShareParts(strips, [&](int k) {
    const int x0 = k * kStripColumns;
    largest[std::size_t(k)] = part(x0, std::min(x0 + kStripColumns - 1, int(store.lastCol)));
  });
  T result = 0;
  for (const T v : largest) result = result < v ? v : result;
  return result;
}

// The largest magnitude of columns first..last (a NaN is passed over): sixteen running maxima
// down each column, so that the compiler keeps them in a vector.
ORVANEL_VECTOR_CLONES float LargestMagnitudeOf(const FieldStore& store, int first, int last) {
  constexpr int kLanes = 16;
  std::array<float, kLanes> largest{};
  const int rows = store.lastRow + 1;
  for (int x = first; x <= last; ++x) {
    const float* m = ColumnMagnitudes(store, x, 0);
    int y = 0;
    for (; y + kLanes <= rows; y += kLanes)
      for (int k = 0; k < kLanes; ++k) {
        const float v = m[y + k];
        largest[std::size_t(k)] = largest[std::size_t(k)] < v ? v : largest[std::size_t(k)];
      }
    for (; y < rows; ++y) largest[0] = largest[0] < m[y] ? m[y] : largest[0];
  }
  float result = 0.0f;
  for (const float v : largest) result = result < v ? v : result;
  return result;
}

float LargestMagnitude(const FieldStore& store) {
  return LargestOverColumns<float>(
      store, [&](int first, int last) { return LargestMagnitudeOf(store, first, last); });
}

// The largest intensity m m weight[phase] of columns first..last (a NaN is passed over), four
// running maxima down each column.
double LargestIntensityOf(const FieldStore& store, const double* weights, int first, int last) {
  std::array<double, 4> largest{};
  const int rows = store.lastRow + 1;
  for (int x = first; x <= last; ++x) {
    const float* m = ColumnMagnitudes(store, x, 0);
    const ApSample* s = ColumnSamples(store, x, 0);
    const auto intensity = [&](int y) {
      const double v = m[y];
      return v * v * weights[s[y].phase];
    };
    int y = 0;
    for (; y + 4 <= rows; y += 4)
      for (int k = 0; k < 4; ++k)
        largest[std::size_t(k)] = std::max(largest[std::size_t(k)], intensity(y + k));
    for (; y < rows; ++y) largest[0] = std::max(largest[0], intensity(y));
  }
  return std::max(std::max(largest[0], largest[1]), std::max(largest[2], largest[3]));
}

double LargestIntensity(const FieldStore& store, const double* weights) {
  return LargestOverColumns<double>(
      store, [&](int first, int last) { return LargestIntensityOf(store, weights, first, last); });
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
#if ORVANEL_AVX512_KERNELS
  const WeightClasses classes = ClassesOf(weights);
  const bool inRegisters = classes.fits && HasAvx512Vbmi();
#endif
  double largest;
#if ORVANEL_AVX512_KERNELS
  if (inRegisters)
    largest = LargestOverColumns<double>(store, [&](int first, int last) {
      return LargestIntensityOfClasses(store, weights.data(), classes, first, last);
    });
  else
#endif
    largest = LargestIntensity(store, weights.data());
  // A field of no intensity is black: 0 / 1.
  const double peak = std::max(largest, 0.0);
  const double divisor = peak > 0.0 ? peak : 1.0;
  const LevelTable& levels = IntensityLevelsOver(divisor, settings.scale);
  const LevelTable::Flat flat = levels.Flattened();
  DrawFieldTiles(store, rasters, 0, store.lastCol, [&](int x, int y0, int rows, Rgb* colours) {
    const ApSample* samples = ColumnSamples(store, x, y0);
    const float* magnitudes = ColumnMagnitudes(store, x, y0);
#if ORVANEL_AVX512_KERNELS
    if (levels.Single() && inRegisters)
      ScaledIntensityGreysOfClasses(samples, magnitudes, rows, weights.data(), classes, flat,
                                    colours);
    else if (levels.Single() && HasAvx512())
      ScaledIntensityGreys16(samples, magnitudes, rows, weights.data(), flat, colours);
    else
#endif
        if (levels.Single())
      ScaledIntensityGreys(samples, magnitudes, rows, weights.data(), flat, colours);
    else
      ScaledIntensityGreys<const LevelTable&>(samples, magnitudes, rows, weights.data(), levels,
                                              colours);
  });
  // The legend as a field of peak 1: its fractions are its intensities.
  const LevelTable& fractions = FractionLevelsOf(settings.scale, false).table;
  DrawLegendSquare(store, rasters, [&](ApSample s) {
    const double a = s.amplitude / 255.0;
    return Grey(fractions.Level(DoubleKey(a * a * weights[s.phase])));
  });
}

void DrawIntensity(const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
                   const ColumnHook&) {
  if (settings.scale.kind != ScaleKind::kLinear) {
    DrawScaledIntensity(store, rasters, settings);
    return;
  }
  const IntensityLevels& levels = SharedIntensityLevels(settings.re2, settings.im2);
  DrawLegendSquare(store, rasters,
                   [&levels](ApSample s) { return Grey(levels[s.amplitude][s.phase]); });
  DrawFieldTiles(store, rasters, 0, store.lastCol, [&](int x, int y0, int rows, Rgb* colours) {
    GreysOfBothBytes(ColumnSamples(store, x, y0), rows, levels[0].data(), colours);
  });
}

// What the fast hologram leaves where a level lies too close to a half: all bits set, marked.
constexpr Rgb kUnsettled = 0xFFFFFFFFu;
static_assert(IsMarked(kUnsettled));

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
                                            const ByteTables& bytes, Rgb* greys) {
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
    greys[y] = level < 0 ? kUnsettled : Grey(unsigned(level));
  }
}

// A hologram of a grid into its raster: the fast greys a column at a time, the direct level
// for each that lies too close to a half.
template <typename Grid, int W, int H, typename Psi>
void DrawFringes(const Grid& grid, int lastCol, int lastRow, const double* cosX, const double* sinX,
                 const double* cosY, const double* sinY, Psi psiAt, Raster<W, H>& raster) {
  const ByteTables& bytes = SharedByteTables();
  DrawTiles<Marks::kResolve>(
      raster, 0, lastCol, lastRow,
      [&](int x, int y0, int rows, Rgb* greys) {
        FastFringeColumn(&grid[std::size_t(x)][0] + y0, rows - 1, cosX[x], sinX[x], cosY + y0,
                         sinY + y0, bytes, greys);
      },
      [&](int x, int y) { return GreyOf(HologramLevel(grid[x][y], psiAt(x, y))); });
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

// A palette view: each sample's colour looked up from its phase byte, the legend disc only.
void DrawPhasePalette(const FieldStore& store, RasterSet& rasters,
                      const std::array<Rgb, kByteValues>& ofPhase) {
  DrawLegendDisc(store, rasters, [&ofPhase](ApSample s) { return ofPhase[s.phase]; });
  DrawFieldTiles(store, rasters, 0, store.lastCol, [&](int x, int y0, int rows, Rgb* colours) {
    ColoursOfPhase(ColumnSamples(store, x, y0), rows, ofPhase.data(), colours);
  });
}

void DrawRbPalette(const FieldStore& store, RasterSet& rasters, const ViewSettings&,
                   const ColumnHook&) {
  static const auto rb = OverPhaseBytes(SharedColourTables().rb);
  DrawPhasePalette(store, rasters, rb);
}

void DrawUvPalette(const FieldStore& store, RasterSet& rasters, const ViewSettings&,
                   const ColumnHook&) {
  static const auto uv = OverPhaseBytes(SharedColourTables().yuv[kAmplitudeLevels - 1]);
  DrawPhasePalette(store, rasters, uv);
}

// A table of rows of amplitude levels and columns of phases, the row of each sample the
// AmplitudeGrey of its magnitude over the field's largest, looked up from the magnitude's bits;
// the legend's of its amplitude byte.
template <typename Table>
void DrawScaledAmplitude(const FieldStore& store, RasterSet& rasters, const IntensityScale& scale,
                         const Table& table) {
  const double peak = LargestMagnitude(store);
  const double divisor = peak > 0.0 ? peak : 1.0;  // no amplitude anywhere: black
  const LevelTable& levels = AmplitudeLevelsOver(divisor, scale);
  const LevelTable::Flat flat = levels.Flattened();
  DrawFieldTiles(store, rasters, 0, store.lastCol, [&](int x, int y0, int rows, Rgb* colours) {
    const ApSample* samples = ColumnSamples(store, x, y0);
    const float* magnitudes = ColumnMagnitudes(store, x, y0);
#if ORVANEL_AVX512_KERNELS
    if (levels.Single() && HasAvx512())
      ScaledAmplitudeColours16(samples, magnitudes, rows, flat, table[0].data(), colours);
    else
#endif
        if (levels.Single())
      ScaledAmplitudeColours(samples, magnitudes, rows, flat, table[0].data(), colours);
    else
      ScaledAmplitudeColours<const LevelTable&>(samples, magnitudes, rows, levels, table[0].data(),
                                                colours);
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
  DrawLegendDisc(store, rasters,
                 [&yuv](ApSample s) { return yuv[s.amplitude][TableColumn(s.phase)]; });
  DrawFieldTiles(store, rasters, 0, store.lastCol, [&](int x, int y0, int rows, Rgb* colours) {
    ColoursOfBothBytes(ColumnSamples(store, x, y0), rows, yuv[0].data(), colours);
  });
}

void DrawPhase(const FieldStore& store, RasterSet& rasters, const ViewSettings&,
               const ColumnHook&) {
  static const auto cyclic = OverPhaseBytes(SharedPerceptualPalettes().cyclic);
  DrawPhasePalette(store, rasters, cyclic);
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

// The band colour of every phase byte, kWhite (which no band has) where the grey shows.
std::array<Rgb, kByteValues> ZeroLineBands(int redBand) {
  std::array<Rgb, kByteValues> bands;
  for (int p = 0; p < kByteValues; ++p)
    bands[std::size_t(p)] = ZeroLineBand(static_cast<std::uint8_t>(p), redBand).value_or(kWhite);
  return bands;
}

void DrawZeroLines(const FieldStore& store, RasterSet& rasters, const ViewSettings&,
                   const ColumnHook& beforeColumn) {
  static const auto legendBands = ZeroLineBands(kLegendRedBand);
  static const auto fieldBands = ZeroLineBands(kFieldRedBand);
  const std::array<Rgb, kByteValues>& greys = AmplitudeGreys();
  DrawLegendDisc(store, rasters, [&](ApSample s) {
    const Rgb band = legendBands[s.phase];
    return band != kWhite ? band : greys[s.amplitude];
  });
  // The hook runs before every 25th column with the columns before it drawn and none after.
  for (int x0 = 0; x0 <= store.lastCol; x0 += kZeroLineColumnStride) {
    if (beforeColumn) beforeColumn();
    const int x1 = std::min(x0 + kZeroLineColumnStride - 1, int(store.lastCol));
    DrawFieldTiles(store, rasters, x0, x1, [&](int x, int y0, int rows, Rgb* colours) {
      ZeroLineColours(ColumnSamples(store, x, y0), rows, fieldBands.data(), greys.data(), colours);
    });
  }
}

void DrawAnimationFrame(const FieldStore& store, RasterSet& rasters, const ViewSettings& settings,
                        const ColumnHook&) {
  const int redBand = (settings.animStep + 1) % kBands;
  const int greyBand = settings.animStep;
  const std::array<Rgb, kByteValues>& greys = AmplitudeGreys();
  // Bands 30 and 31 (phase bytes 240..255) match neither test and are never painted.
  DrawFieldTiles(store, rasters, 0, store.lastCol, [&](int x, int y0, int rows, Rgb* colours) {
    AnimationColours(ColumnSamples(store, x, y0), rows, redBand, greyBand, greys.data(), colours);
  });
  for (int y = 0; y < kLegendSize; ++y)
    for (int x = 0; x < kLegendSize; ++x) {
      if (!InAnimationDisc(x, y)) continue;
      const ApSample s = store.legendMap[x][y];
      const int band = s.phase >> kBandShift;
      if (band == redBand)
        rasters.legend.SetPixel(x, y, kRed);
      else if (band == greyBand)
        rasters.legend.SetPixel(x, y, greys[s.amplitude]);
    }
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
