#include "render/VortexMarks.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace orvanel {

namespace {

constexpr int kGlyphWidth = 3;
constexpr int kGlyphHeight = 5;
constexpr int kGlyphGap = 1;
constexpr int kLabelGap = 2;  // from the ring's middle to the label, room for the outline
// Marks whose centre lies further outside the picture cannot reach into it.
constexpr double kReach = 64.0;

// Digits 0..9, rows top to bottom, the leftmost pixel in the highest of the three bits.
constexpr std::array<std::array<std::uint8_t, kGlyphHeight>, 10> kDigits = {{
    {0b111, 0b101, 0b101, 0b101, 0b111},
    {0b010, 0b110, 0b010, 0b010, 0b111},
    {0b111, 0b001, 0b111, 0b100, 0b111},
    {0b111, 0b001, 0b111, 0b001, 0b111},
    {0b101, 0b101, 0b111, 0b001, 0b001},
    {0b111, 0b100, 0b111, 0b001, 0b111},
    {0b111, 0b100, 0b111, 0b101, 0b111},
    {0b111, 0b001, 0b001, 0b010, 0b010},
    {0b111, 0b101, 0b111, 0b101, 0b111},
    {0b111, 0b101, 0b111, 0b001, 0b111},
}};

// The part of the picture a mark may change: the extent, cut to the picture.
struct Clip {
  int lastX;
  int lastY;
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x <= lastX && y <= lastY; }
};

// A pixel is on the ring when its centre lies within half a pixel of the ring's middle.
bool OnRing(const VortexMark& v, int x, int y) {
  constexpr double kInner = (kVortexRingRadius - 0.5) * (kVortexRingRadius - 0.5);
  constexpr double kOuter = (kVortexRingRadius + 0.5) * (kVortexRingRadius + 0.5);
  const double dx = x - v.x;
  const double dy = y - v.y;
  const double d2 = dx * dx + dy * dy;
  return d2 >= kInner && d2 < kOuter;
}

bool WithinReach(const VortexMark& v, int width, int height) {
  return v.charge != 0 && v.x > -kReach && v.x < width + kReach && v.y > -kReach &&
         v.y < height + kReach;
}

Rgb ColourOf(const VortexMark& v) {
  return v.charge > 0 ? kPositiveVortexColour : kNegativeVortexColour;
}

template <typename Visit>
void ForEachRingPixel(const VortexMark& v, Visit visit) {
  const int left = static_cast<int>(std::floor(v.x)) - kVortexRingRadius - 1;
  const int top = static_cast<int>(std::floor(v.y)) - kVortexRingRadius - 1;
  for (int y = top; y <= top + 2 * kVortexRingRadius + 3; ++y)
    for (int x = left; x <= left + 2 * kVortexRingRadius + 3; ++x)
      if (OnRing(v, x, y)) visit(x, y);
}

template <int W, int H>
void Put(Raster<W, H>& picture, const Clip& clip, int x, int y, Rgb colour) {
  if (clip.Contains(x, y)) picture.SetPixel(x, y, colour);
}

// The magnitude right of the ring, or left of it where the extent ends first, on a dark box.
template <int W, int H>
void DrawLabel(Raster<W, H>& picture, const Clip& clip, const VortexMark& v) {
  const std::string digits = std::to_string(std::llabs(static_cast<long long>(v.charge)));
  const int width = static_cast<int>(digits.size()) * (kGlyphWidth + kGlyphGap) - kGlyphGap;
  const int centreX = static_cast<int>(Round(v.x));
  int left = centreX + kVortexRingRadius + kLabelGap;
  if (left + width - 1 > clip.lastX) left = centreX - kVortexRingRadius - kLabelGap - width + 1;
  const int top = static_cast<int>(Round(v.y)) - kGlyphHeight / 2;
  for (int y = top - 1; y <= top + kGlyphHeight; ++y)
    for (int x = left - 1; x <= left + width; ++x) Put(picture, clip, x, y, kVortexOutlineColour);
  for (std::size_t d = 0; d < digits.size(); ++d) {
    const auto& glyph = kDigits[std::size_t(digits[d] - '0')];
    const int glyphLeft = left + static_cast<int>(d) * (kGlyphWidth + kGlyphGap);
    for (int row = 0; row < kGlyphHeight; ++row)
      for (int column = 0; column < kGlyphWidth; ++column)
        if ((glyph[std::size_t(row)] >> (kGlyphWidth - 1 - column)) & 1)
          Put(picture, clip, glyphLeft + column, top + row, ColourOf(v));
  }
}

}  // namespace

template <int W, int H>
void DrawVortexMarks(Raster<W, H>& picture, std::span<const VortexMark> vortices, int lastCol,
                     int lastRow) {
  const int width = picture.Width();
  const int height = picture.Height();
  const Clip clip{std::min(lastCol, width - 1), std::min(lastRow, height - 1)};
  if (clip.lastX < 0 || clip.lastY < 0) return;
  for (const VortexMark& v : vortices) {
    if (!WithinReach(v, width, height)) continue;
    ForEachRingPixel(v, [&](int x, int y) {
      constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
      for (const auto& step : kSteps)
        if (!OnRing(v, x + step[0], y + step[1]))
          Put(picture, clip, x + step[0], y + step[1], kVortexOutlineColour);
    });
  }
  for (const VortexMark& v : vortices) {
    if (!WithinReach(v, width, height)) continue;
    ForEachRingPixel(v, [&](int x, int y) { Put(picture, clip, x, y, ColourOf(v)); });
  }
  for (const VortexMark& v : vortices)
    if (WithinReach(v, width, height) && std::abs(static_cast<long long>(v.charge)) > 1)
      DrawLabel(picture, clip, v);
}

template void DrawVortexMarks(FieldRaster&, std::span<const VortexMark>, int, int);
template void DrawVortexMarks(LegendRaster&, std::span<const VortexMark>, int, int);
template void DrawVortexMarks(Raster<kFieldSize, kFieldSize>&, std::span<const VortexMark>, int,
                              int);

}  // namespace orvanel
