#include "render/ScaleLevels.h"

#include <cmath>
#include <memory>

namespace orvanel {

namespace {

// More buckets than this and the table would no longer sit in the cache beside the picture.
constexpr std::uint64_t kMaxBuckets = std::uint64_t{1} << 16;

// The smallest key in [0, last] where holds is true, holds being false below some key and true
// from it on, or kNeverKey when it is nowhere true: steps of growing size from the guess until
// the answer is bracketed, then halving.
template <typename Holds>
std::uint64_t FirstKey(std::uint64_t guess, std::uint64_t last, Holds holds) {
  guess = std::min(guess, last);
  std::uint64_t below = 0;  // holds is false here
  std::uint64_t from = 0;   // and true here
  std::uint64_t step = 1;
  if (holds(guess)) {
    from = guess;
    for (;;) {
      if (from == 0) return 0;
      const std::uint64_t down = from > step ? from - step : 0;
      if (!holds(down)) {
        below = down;
        break;
      }
      from = down;
      step *= 2;
    }
  } else {
    below = guess;
    for (;;) {
      if (below == last) return kNeverKey;
      const std::uint64_t up = last - below > step ? below + step : last;
      if (holds(up)) {
        from = up;
        break;
      }
      below = up;
      step *= 2;
    }
  }
  while (from - below > 1) {
    const std::uint64_t middle = below + (from - below) / 2;
    (holds(middle) ? from : below) = middle;
  }
  return from;
}

double DoubleOf(std::uint64_t key) { return std::bit_cast<double>(key); }
float FloatOf(std::uint64_t key) { return std::bit_cast<float>(static_cast<std::uint32_t>(key)); }

// Where level k begins by the formula without its rounding (the level k - 1/2): the search
// starts there and has only a few units of the last place to go.
double FractionGuess(int k, const IntensityScale& scale, bool amplitude) {
  const double level = (k - 0.5) / 255.0;
  switch (scale.kind) {
    case ScaleKind::kLinear:
      return level;
    case ScaleKind::kLog:
      return std::pow(10.0, scale.dbRange / (amplitude ? 20.0 : 10.0) * (level - 1.0));
    case ScaleKind::kGamma:
      return std::pow(level, 1.0 / scale.gamma);
  }
  return level;
}

std::unique_ptr<FractionLevels> ComputeFractionLevels(const IntensityScale& scale, bool amplitude) {
  auto levels = std::make_unique<FractionLevels>();
  levels->scale = scale;
  levels->amplitude = amplitude;
  for (int k = 1; k <= 255; ++k) {
    const auto holds = [&](std::uint64_t key) {
      const double fraction = DoubleOf(key);
      return (amplitude ? AmplitudeGrey(fraction, scale) : IntensityGrey(fraction, scale)) >= k;
    };
    levels->thresholds[std::size_t(k)] =
        FirstKey(DoubleKey(FractionGuess(k, scale, amplitude)), kDoubleInfinityKey, holds);
  }
  levels->table = LevelTable(levels->thresholds);
  return levels;
}

// A level table over the keys of numbers divided by the divisor: where the quotient reaches
// each fraction's threshold. Key is DoubleKey or FloatKey, value turns a key back into a number.
template <typename Key, typename Value>
LevelTable QuotientLevels(double divisor, const FractionLevels& fractions, std::uint64_t last,
                          Key key, Value value) {
  std::array<std::uint64_t, 256> thresholds{};
  for (int k = 1; k <= 255; ++k) {
    const std::uint64_t fractionKey = fractions.thresholds[std::size_t(k)];
    if (fractionKey == kNeverKey) {
      thresholds[std::size_t(k)] = kNeverKey;
      continue;
    }
    const double fraction = DoubleOf(fractionKey);
    thresholds[std::size_t(k)] = FirstKey(key(fraction * divisor), last, [&](std::uint64_t at) {
      return double(value(at)) / divisor >= fraction;
    });
  }
  return LevelTable(thresholds);
}

// The last table over a divisor, kept for the next redraw of the same field.
struct QuotientCache {
  bool valid = false;
  IntensityScale scale;
  std::uint64_t divisorBits = 0;
  LevelTable table;
};

template <typename Build>
const LevelTable& Cached(QuotientCache& cache, double divisor, const IntensityScale& scale,
                         Build build) {
  const auto bits = std::bit_cast<std::uint64_t>(divisor);
  if (!cache.valid || cache.scale != scale || cache.divisorBits != bits) {
    cache.table = build();
    cache.scale = scale;
    cache.divisorBits = bits;
    cache.valid = true;
  }
  return cache.table;
}

}  // namespace

LevelTable::LevelTable(const std::array<std::uint64_t, 256>& thresholds) {
  int top = 0;  // the levels some key reaches
  for (int k = 1; k <= 255; ++k) {
    thresholds_[std::size_t(k)] = thresholds[std::size_t(k)];
    if (thresholds[std::size_t(k)] != kNeverKey) top = k;
  }
  thresholds_[0] = 0;
  thresholds_[256] = kNeverKey;
  if (top == 0) {
    bases_.assign(2, 0);
    return;
  }
  low_ = thresholds_[1];
  const std::uint64_t span = thresholds_[std::size_t(top)] - low_;
  // The widest buckets that hold one threshold each; failing that (two levels that begin at the
  // same key), the narrowest the limit allows, and a search past the first threshold.
  single_ = false;
  for (int shift = 63; shift >= 0; --shift) {
    if ((span >> shift) + 1 > kMaxBuckets) break;
    shift_ = shift;
    bool separate = true;
    for (int k = 1; k < top && separate; ++k)
      separate = ((thresholds_[std::size_t(k)] - low_) >> shift) !=
                 ((thresholds_[std::size_t(k + 1)] - low_) >> shift);
    if (separate) {
      single_ = true;
      break;
    }
  }
  last_ = span >> shift_;
  bases_.resize(last_ + 1);
  int level = 0;
  for (std::uint64_t bucket = 0; bucket <= last_; ++bucket) {
    const std::uint64_t start = low_ + (bucket << shift_);
    while (level < top && thresholds_[std::size_t(level + 1)] <= start) ++level;
    bases_[bucket] = static_cast<std::uint8_t>(level);
  }
  bases_.push_back(0);
}

const FractionLevels& FractionLevelsOf(const IntensityScale& scale, bool amplitude) {
  // A few scales at a time: the intensity and the amplitude of one or two scales. A new one
  // takes the place of the oldest.
  constexpr std::size_t kKept = 8;
  thread_local std::array<std::unique_ptr<FractionLevels>, kKept> kept;
  thread_local std::size_t next = 0;
  for (const auto& levels : kept)
    if (levels && levels->scale == scale && levels->amplitude == amplitude) return *levels;
  auto& slot = kept[next];
  next = (next + 1) % kKept;
  slot = ComputeFractionLevels(scale, amplitude);
  return *slot;
}

const LevelTable& IntensityLevelsOver(double divisor, const IntensityScale& scale) {
  thread_local QuotientCache cache;
  return Cached(cache, divisor, scale, [&] {
    return QuotientLevels(divisor, FractionLevelsOf(scale, false), kDoubleInfinityKey, DoubleKey,
                          DoubleOf);
  });
}

const LevelTable& AmplitudeLevelsOver(double divisor, const IntensityScale& scale) {
  thread_local QuotientCache cache;
  return Cached(cache, divisor, scale, [&] {
    return QuotientLevels(
        divisor, FractionLevelsOf(scale, true), kFloatInfinityKey,
        [](double v) { return FloatKey(static_cast<float>(v)); }, FloatOf);
  });
}

}  // namespace orvanel
