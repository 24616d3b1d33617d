#pragma once
// The grey levels of the log and power-law scales without a logarithm or a power per pixel.
// A level is a non-decreasing function of the number it is taken of, so it is known once the
// smallest number of each level is: 255 thresholds. Positive IEEE numbers are ordered as their
// bit patterns are, so a number's bits (its exponent, then its mantissa) are its key: the top
// bits of the key pick a bucket of a small table, which holds the level at the bucket's start,
// and one comparison with the next threshold finishes the level. The thresholds are searched
// with the very formula of the scale (IntensityGrey, AmplitudeGrey and the division by the
// peak), so the table gives exactly the level the formula gives, for every number.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "render/Scales.h"

namespace orvanel {

// A threshold no key reaches.
inline constexpr std::uint64_t kNeverKey = ~std::uint64_t{0};
inline constexpr std::uint64_t kDoubleInfinityKey = 0x7FF0000000000000u;
inline constexpr std::uint64_t kFloatInfinityKey = 0x7F800000u;

// The key of a double: its bits; NaN and the negative numbers (and -0) have level 0, as 0.
inline std::uint64_t DoubleKey(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  return bits > kDoubleInfinityKey ? 0 : bits;
}
inline std::uint64_t FloatKey(float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  return bits > kFloatInfinityKey ? 0 : bits;
}

// Levels 0..255 of keys, from the smallest key of each level.
class LevelTable {
 public:
  // thresholds[k], k = 1..255: the smallest key of level k or more (non-decreasing), kNeverKey
  // when there is none; thresholds[0] is not read. Every key is level 0 by default.
  explicit LevelTable(const std::array<std::uint64_t, 256>& thresholds);
  LevelTable() : LevelTable(std::array<std::uint64_t, 256>{}) {}

  std::uint8_t Level(std::uint64_t key) const {
    if (key < low_) return 0;
    const std::uint64_t bucket = std::min<std::uint64_t>((key - low_) >> shift_, last_);
    unsigned level = bases_[bucket];
    if (single_) return static_cast<std::uint8_t>(level + (key >= thresholds_[level + 1]));
    while (key >= thresholds_[level + 1]) ++level;
    return static_cast<std::uint8_t>(level);
  }

  // The same levels without a branch, for a table whose buckets hold one threshold each
  // (Single()): a key below the first threshold looks in some bucket and is then set to 0.
  struct Flat {
    std::uint64_t low;
    int shift;
    std::uint64_t last;
    // bases[last + 1] is 0, a bucket for the keys below low: with the threshold of level 1
    // next, the level of each is 0.
    const std::uint8_t* bases;
    const std::uint64_t* thresholds;
    std::uint8_t Level(std::uint64_t key) const {
      const unsigned base = bases[std::min<std::uint64_t>((key - low) >> shift, last)];
      const unsigned level = base + (key >= thresholds[base + 1]);
      return static_cast<std::uint8_t>(key >= low ? level : 0);
    }
  };
  bool Single() const { return single_; }
  Flat Flattened() const { return {low_, shift_, last_, bases_.data(), thresholds_.data()}; }

  std::uint64_t Threshold(int level) const { return thresholds_[std::size_t(level)]; }
  std::size_t Buckets() const { return std::size_t(last_) + 1; }

 private:
  // [0] = 0, [1..255] the thresholds, [256] = kNeverKey: the next threshold of level 255.
  std::array<std::uint64_t, 257> thresholds_{};
  std::uint64_t low_ = kNeverKey;  // the smallest threshold: below it everything is level 0
  int shift_ = 63;
  std::uint64_t last_ = 0;           // the last bucket
  std::vector<std::uint8_t> bases_;  // the level at each bucket's start, then 0
  bool single_ = true;               // no bucket holds two thresholds
};

// The smallest fraction of the peak of each level, as keys of doubles, and the table over
// them: what the legend (drawn as a field of peak 1) reads. amplitude: AmplitudeGrey, else
// IntensityGrey.
struct FractionLevels {
  IntensityScale scale;
  bool amplitude = false;
  std::array<std::uint64_t, 256> thresholds{};
  LevelTable table;
};
const FractionLevels& FractionLevelsOf(const IntensityScale& scale, bool amplitude);

// The level IntensityGrey(I / divisor, scale) of a double I, keyed by DoubleKey(I).
const LevelTable& IntensityLevelsOver(double divisor, const IntensityScale& scale);
// The level AmplitudeGrey(double(m) / divisor, scale) of a float m, keyed by FloatKey(m).
const LevelTable& AmplitudeLevelsOver(double divisor, const IntensityScale& scale);

}  // namespace orvanel
