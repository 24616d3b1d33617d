#include "analysis/Vortices.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/VectorClones.h"

// The passes over whole planes take most of the time: they run on vectors where there are some.

namespace orvanel {

namespace {

// Every working column holds a whole display column, so that columns start at fixed offsets.
constexpr int kRows = kFieldSize;
constexpr int kHalfTurn = kPhaseSteps / 2;
constexpr unsigned kLargestAmplitude = 255;
constexpr int kWordBytes = 8;

// A sample is dark when amplitude * den < num * localMax. num / den is the smallest ratio of two
// amplitudes (den 1..255) that is not below the rule's fraction; no ratio of amplitudes lies
// between the two, so this test in 16 bits is exactly "amplitude < fraction * localMax".
struct DarkRatio {
  std::uint16_t num;
  std::uint16_t den;
};

DarkRatio RatioFor(double fraction) {
  unsigned bestNum = 1;
  unsigned bestDen = 0;
  for (unsigned m = 1; m <= kLargestAmplitude; ++m) {
    // fma rounds fraction * m - a once, so its sign is exact.
    auto below = [&](long long a) { return std::fma(fraction, double(m), -double(a)) > 0.0; };
    long long a = static_cast<long long>(std::ceil(fraction * m));
    while (a > 0 && !below(a - 1)) --a;
    while (below(a)) ++a;
    if (unsigned(a) * bestDen < bestNum * m) {
      bestNum = unsigned(a);
      bestDen = m;
    }
  }
  return {static_cast<std::uint16_t>(bestNum), static_cast<std::uint16_t>(bestDen)};
}

// The sliding maximum along count elements of stride bytes: element c of the result, for
// c + window <= count, is the bytewise maximum of elements c .. c + window - 1 of in. The span
// covered doubles at each step, so a wide window costs a few steps more, not many. The steps
// alternate between out and scratch and never read what they write, so that they vectorise;
// scratch may be in, which only the first step reads. Returns where the result is.
ORVANEL_VECTOR_CLONES const std::uint8_t* SlidingMax(const std::uint8_t* in, std::uint8_t* out,
                                                     std::uint8_t* scratch, int count, int stride,
                                                     int window) {
  const std::uint8_t* from = in;
  std::uint8_t* to = out;
  auto step = [&](int covered, int shift) {
    if (count - covered >= 0) {
      const std::size_t n = std::size_t(count - covered + 1) * std::size_t(stride);
      const std::size_t offset = std::size_t(shift) * std::size_t(stride);
      for (std::size_t k = 0; k < n; ++k) to[k] = std::max(from[k], from[k + offset]);
    }
    from = to;
    to = to == out ? scratch : out;
  };
  int span = 1;
  for (; 2 * span <= window; span *= 2) step(2 * span, span);
  if (window > span) step(window, window - span);
  return from;
}

std::uint64_t LoadWord(const void* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The first index at or after from where a line of kRows flags (each 0 or 1) holds want, or
// kRows; eight flags at a time, since dark stretches are long.
int FindFlag(const std::uint8_t* flags, int from, std::uint8_t want) {
  int i = from;
  for (; i < kRows && i % kWordBytes != 0; ++i)
    if (flags[i] == want) return i;
  const std::uint64_t flip = want != 0 ? 0 : 0x0101010101010101ULL;
  for (; i < kRows; i += kWordBytes) {
    const std::uint64_t word = LoadWord(flags + i) ^ flip;
    if (word == 0) continue;
    if constexpr (std::endian::native == std::endian::little)
      return i + std::countr_zero(word) / 8;
    else
      return i + std::countl_zero(word) / 8;
  }
  return kRows;
}

// The turns that wrapping the step from phase p to phase q into [-120, 120) adds: +1 when
// q - p < -120, -1 when q - p >= 120. Around a closed loop the raw steps cancel, so the winding
// is 240 times the sum of these, and bytes suffice. The step is judged from the rounded-down
// average of q and 255 - p, (q - p + 256) / 2, which always fits a byte.
std::int8_t Wraps(std::uint8_t p, std::uint8_t q) {
  constexpr unsigned kWrapsUp = (256 - kHalfTurn - 1) / 2;  // q - p < -120
  constexpr unsigned kWrapsDown = (256 + kHalfTurn) / 2;    // q - p >= 120
  const auto half = static_cast<std::uint8_t>((q + (255 - p) + 1) >> 1);
  return static_cast<std::int8_t>((half <= kWrapsUp) - (half >= kWrapsDown));
}

}  // namespace

// A vortex of a single cell, outside every dark group: its cell column and row.
struct IsolatedVortex {
  std::uint8_t column;
  std::uint8_t row;
  std::int8_t charge;
};

// A run of dark cells in one cell column, and the group it belongs to.
struct VortexRun {
  int first;
  int last;
  int parent;
  // Totals of the run, and after the grouping of the whole group on its root run.
  int cells;
  double sumX;
  double sumY;
  int charge;
  bool atEdge;
};

namespace {

int Root(std::vector<VortexRun>& runs, int r) {
  while (runs[std::size_t(r)].parent != r) {
    VortexRun& run = runs[std::size_t(r)];
    run.parent = runs[std::size_t(run.parent)].parent;
    r = run.parent;
  }
  return r;
}

void Join(std::vector<VortexRun>& runs, int a, int b) {
  a = Root(runs, a);
  b = Root(runs, b);
  if (a != b) runs[std::size_t(std::max(a, b))].parent = std::min(a, b);
}

}  // namespace

bool ParseDarkRule(std::string_view text, DarkRule* rule, std::string* error) {
  auto fail = [&](const std::string& reason) {
    *error = "\"" + std::string(text) + "\": " + reason;
    return false;
  };
  const std::size_t comma = text.find(',');
  const std::string_view fractionText = text.substr(0, comma);
  DarkRule parsed;
  const char* end = fractionText.data() + fractionText.size();
  auto [ptr, ec] = std::from_chars(fractionText.data(), end, parsed.fraction);
  if (fractionText.empty() || ec != std::errc() || ptr != end || !(parsed.fraction >= 0.0) ||
      parsed.fraction > 1.0)
    return fail("the fraction must be a number from 0 to 1, as in 0.15 or 0.15,11");
  if (comma != std::string_view::npos) {
    const std::string_view windowText = text.substr(comma + 1);
    const char* windowEnd = windowText.data() + windowText.size();
    auto [wptr, wec] = std::from_chars(windowText.data(), windowEnd, parsed.window);
    if (windowText.empty() || wec != std::errc() || wptr != windowEnd || parsed.window < 1 ||
        parsed.window > kMaxDarkWindow || parsed.window % 2 == 0)
      return fail("the window must be an odd number of samples from 1 to " +
                  std::to_string(kMaxDarkWindow));
  }
  *rule = parsed;
  return true;
}

VortexFinder::VortexFinder() = default;
VortexFinder::~VortexFinder() = default;

ORVANEL_VECTOR_CLONES const std::vector<Vortex>& VortexFinder::Find(const ApSample* samples,
                                                                    int columnStride, int lastCol,
                                                                    int lastRow,
                                                                    const DarkRule& rule) {
  found_.clear();
  if (samples == nullptr || lastCol <= 0 || lastRow <= 0 || lastCol >= kFieldSize ||
      lastRow >= kFieldSize || lastRow >= columnStride)
    return found_;
  const int columns = lastCol + 1;
  const int rows = lastRow + 1;
  const int cellColumns = lastCol;
  const int cellRows = lastRow;
  const int radius = std::clamp(rule.window, 1, kMaxDarkWindow) / 2;
  const int window = 2 * radius + 1;
  const DarkRatio ratio = RatioFor(rule.fraction >= 0.0 ? std::min(rule.fraction, 1.0) : 0.0);

  // Planes of whole columns, so that every pass is one long loop. The amplitude columns carry
  // radius zeros above and below; the two planes of local maxima also radius zero columns on
  // either side. Once the dark samples are known, the cell planes take their place; they hold
  // column i of cells, between sample columns i and i + 1, at i * kRows.
  const std::size_t plane = std::size_t(columns) * kRows;
  const std::size_t cellPlane = std::size_t(cellColumns) * kRows;
  const std::size_t padded = std::size_t(kRows + 2 * radius);
  const std::size_t amplitudeBytes = std::size_t(columns) * padded;
  const std::size_t margin = std::size_t(radius) * padded;
  const std::size_t aroundBytes = amplitudeBytes + 2 * margin;
  const std::size_t early = amplitudeBytes + 2 * aroundBytes;
  const std::size_t late = 2 * plane + 2 * cellPlane;
  const std::size_t planeBytes = 2 * (plane + kRows) + std::max(early, late);
  if (planeBytes_ < planeBytes) {
    planes_ = std::make_unique_for_overwrite<std::uint8_t[]>(planeBytes);
    planeBytes_ = planeBytes;
  }
  std::uint8_t* const phases = planes_.get();
  std::uint8_t* const darks = phases + plane + kRows;
  std::uint8_t* const amplitudes = darks + plane + kRows;
  std::uint8_t* const aroundA = amplitudes + amplitudeBytes;
  std::uint8_t* const aroundB = aroundA + aroundBytes;
  auto* const wrapsDown = reinterpret_cast<std::int8_t*>(amplitudes);
  std::int8_t* const wrapsAcross = wrapsDown + plane;
  std::int8_t* const charges = wrapsAcross + plane;
  std::uint8_t* const cellDark = reinterpret_cast<std::uint8_t*>(charges + cellPlane);

  std::memset(amplitudes, 0, amplitudeBytes);
  std::memset(phases, 0, plane + kRows);
  for (int x = 0; x < columns; ++x) {
    const ApSample* from = samples + std::size_t(x) * std::size_t(columnStride);
    std::uint8_t* amplitude = amplitudes + std::size_t(x) * padded + std::size_t(radius);
    std::uint8_t* phase = phases + std::size_t(x) * kRows;
    for (int y = 0; y < rows; ++y) {
      amplitude[y] = from[y].amplitude;
      const std::uint8_t p = from[y].phase;
      phase[y] = static_cast<std::uint8_t>(p >= kPhaseSteps ? p - kPhaseSteps : p);
    }
  }

  // The largest amplitude around each sample: down the columns (row y of column x lands at
  // x * padded + y), then across them. The zeros around the extent cut the window to it.
  for (std::uint8_t* around : {aroundA, aroundB}) {
    std::memset(around, 0, margin);
    std::memset(around + margin + amplitudeBytes, 0, margin);
  }
  const std::uint8_t* largest = amplitudes;
  if (window > 1) {
    const bool downInA =
        SlidingMax(amplitudes, aroundA + margin, aroundB + margin, static_cast<int>(amplitudeBytes),
                   1, window) == aroundA + margin;
    std::uint8_t* const downMax = downInA ? aroundA : aroundB;
    largest = SlidingMax(downMax, downInA ? aroundB : aroundA, downMax, columns + 2 * radius,
                         static_cast<int>(padded), window);
  }

  for (int x = 0; x < columns; ++x) {
    const std::uint8_t* amplitude = amplitudes + std::size_t(x) * padded + std::size_t(radius);
    const std::uint8_t* around = largest + std::size_t(x) * padded;
    std::uint8_t* dark = darks + std::size_t(x) * kRows;
    for (int y = 0; y < kRows; ++y) {
      const std::uint16_t a = amplitude[y];
      const auto scaled = static_cast<std::uint16_t>(a * ratio.den);
      const auto limit = static_cast<std::uint16_t>(around[y] * ratio.num);
      dark[y] = (a == 0) | (scaled < limit);
    }
    std::fill(dark + rows, dark + kRows, 0);
  }
  std::fill(darks + plane, darks + plane + kRows, 0);

  // The cells, column after column of them. Counter-clockwise on screen: down the left side,
  // along the bottom, up the right side, back along the top; the sides that run against
  // growing row or column count negatively.
  for (std::size_t k = 0; k < plane; ++k) wrapsDown[k] = Wraps(phases[k], phases[k + 1]);
  for (std::size_t k = 0; k < plane; ++k) wrapsAcross[k] = Wraps(phases[k], phases[k + kRows]);
  // Rows past the last cell are cleared; whether a column holds any charge or dark cell at all
  // spares the search below most columns.
  std::array<std::uint8_t, kRows> inCells;
  for (int j = 0; j < kRows; ++j) inCells[std::size_t(j)] = j < cellRows ? 0xFF : 0;
  std::array<std::uint8_t, kFieldSize> anyCharge{};
  std::array<std::uint8_t, kFieldSize> anyDark{};
  for (int i = 0; i < cellColumns; ++i) {
    const std::size_t at = std::size_t(i) * kRows;
    std::uint8_t chargeSeen = 0;
    std::uint8_t darkSeen = 0;
    for (std::size_t j = 0; j < kRows; ++j) {
      const std::size_t k = at + j;
      const auto charge = static_cast<std::uint8_t>(
          (wrapsDown[k] + wrapsAcross[k + 1] - wrapsDown[k + kRows] - wrapsAcross[k]) & inCells[j]);
      const auto dark = static_cast<std::uint8_t>(
          (darks[k] | darks[k + 1] | darks[k + kRows] | darks[k + kRows + 1]) & inCells[j]);
      charges[k] = static_cast<std::int8_t>(charge);
      cellDark[k] = dark;
      chargeSeen |= charge;
      darkSeen |= dark;
    }
    anyCharge[std::size_t(i)] = chargeSeen;
    anyDark[std::size_t(i)] = darkSeen;
  }

  // The lists below get their full size at once: a noisy field holds thousands of vortices and
  // runs, and growing the lists step by step would copy them and touch fresh memory again and
  // again.
  std::size_t runCount = 0;
  std::size_t chargeCount = 0;
  for (int i = 0; i < cellColumns; ++i) {
    const std::uint8_t* dark = cellDark + std::size_t(i) * kRows;
    const std::int8_t* charge = charges + std::size_t(i) * kRows;
    unsigned starts = dark[0];
    unsigned charged = 0;
    for (int j = 1; j < kRows; ++j) starts += dark[j] > dark[j - 1];
    for (int j = 0; j < kRows; ++j) charged += charge[j] != 0;
    runCount += starts;
    chargeCount += charged;
  }
  // The vortices outside dark groups come column by column; they are put in row order below.
  std::vector<IsolatedVortex>& isolated = isolated_;
  isolated.clear();
  isolated.reserve(chargeCount);
  std::array<int, kRows + 1> rowStart{};
  std::vector<VortexRun>& runs = runs_;
  runs.clear();
  runs.reserve(runCount);
  int previousBegin = 0;
  for (int i = 0; i < cellColumns; ++i) {
    const std::uint8_t* dark = cellDark + std::size_t(i) * kRows;
    const std::int8_t* charge = charges + std::size_t(i) * kRows;
    const int begin = static_cast<int>(runs.size());
    for (int j = anyDark[std::size_t(i)] ? FindFlag(dark, 0, 1) : kRows; j < kRows;) {
      const int end = FindFlag(dark, j, 0);
      const int r = static_cast<int>(runs.size());
      const int count = end - j;
      runs.push_back({j, end - 1, r, count, count * (i + 0.5), count * (j + end) / 2.0, 0,
                      i == 0 || i == cellColumns - 1 || j == 0 || end == cellRows});
      j = FindFlag(dark, end, 1);
    }
    const int endRuns = static_cast<int>(runs.size());

    int r = begin;
    for (int w = 0; w < (anyCharge[std::size_t(i)] ? kRows : 0); w += kWordBytes) {
      if (LoadWord(charge + w) == 0) continue;
      for (int j = w; j < w + kWordBytes; ++j) {
        if (charge[j] == 0) continue;
        if (dark[j] == 0) {
          isolated.push_back(
              {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(j), charge[j]});
          ++rowStart[std::size_t(j) + 1];
          continue;
        }
        while (runs[std::size_t(r)].last < j) ++r;
        runs[std::size_t(r)].charge += charge[j];
      }
    }

    // Runs of neighbouring columns that share a row share a side.
    for (int p = previousBegin, q = begin; p < begin && q < endRuns;) {
      const VortexRun& a = runs[std::size_t(p)];
      const VortexRun& b = runs[std::size_t(q)];
      if (a.first <= b.last && b.first <= a.last) Join(runs, p, q);
      if (a.last < b.last)
        ++p;
      else
        ++q;
    }
    previousBegin = begin;
  }

  for (std::size_t r = 0; r < runs.size(); ++r) {
    const std::size_t root = std::size_t(Root(runs, static_cast<int>(r)));
    if (root == r) continue;
    const VortexRun& run = runs[r];
    VortexRun& group = runs[root];
    group.cells += run.cells;
    group.sumX += run.sumX;
    group.sumY += run.sumY;
    group.charge += run.charge;
    group.atEdge = group.atEdge || run.atEdge;
  }
  std::vector<Vortex>& groups = groups_;
  groups.clear();
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const VortexRun& group = runs[r];
    if (group.parent != static_cast<int>(r) || group.charge == 0 || group.atEdge) continue;
    groups.push_back({group.sumX / group.cells, group.sumY / group.cells, group.charge});
  }
  auto before = [](const Vortex& a, const Vortex& b) {
    if (a.y != b.y) return a.y < b.y;
    if (a.x != b.x) return a.x < b.x;
    return a.charge < b.charge;
  };
  std::sort(groups.begin(), groups.end(), before);

  // A noisy field has a vortex in every few cells: a counting sort by row, which keeps the
  // column order within each, puts the single-cell vortices behind the groups' places, where
  // sorting them all by comparison would take most of the time. The groups are then merged in
  // from the front, never overtaking what they are merged with.
  std::vector<Vortex>& found = found_;
  found.resize(groups.size() + isolated.size());
  for (int j = 0; j < kRows; ++j) rowStart[std::size_t(j) + 1] += rowStart[std::size_t(j)];
  const std::size_t tail = groups.size();
  for (const IsolatedVortex& v : isolated)
    found[tail + std::size_t(rowStart[v.row]++)] = {v.column + 0.5, v.row + 0.5, v.charge};
  for (std::size_t g = 0, k = tail, out = 0; g < groups.size();) {
    if (k < found.size() && before(found[k], groups[g]))
      found[out++] = found[k++];
    else
      found[out++] = groups[g++];
  }
  return found;
}

std::vector<Vortex> FindVortices(const ApSample* samples, int columnStride, int lastCol,
                                 int lastRow, const DarkRule& rule) {
  VortexFinder finder;
  finder.Find(samples, columnStride, lastCol, lastRow, rule);
  return std::move(finder.found_);
}

const std::vector<Vortex>& VortexFinder::Find(const FieldGrid& grid, int lastCol, int lastRow,
                                              const DarkRule& rule) {
  return Find(grid.front().data(), kFieldSize, lastCol, lastRow, rule);
}

std::vector<Vortex> FindVortices(const FieldGrid& grid, int lastCol, int lastRow,
                                 const DarkRule& rule) {
  return FindVortices(grid.front().data(), kFieldSize, lastCol, lastRow, rule);
}

std::vector<Vortex> FindVortices(const LegendGrid& grid, int lastCol, int lastRow,
                                 const DarkRule& rule) {
  if (lastCol >= kLegendSize) return {};
  return FindVortices(grid.front().data(), kLegendSize, lastCol, lastRow, rule);
}

Vortex ToInputSamples(const Vortex& vortex, float scaleX, float scaleY) {
  return {vortex.x * double(scaleX), vortex.y * double(scaleY), vortex.charge};
}

}  // namespace orvanel
