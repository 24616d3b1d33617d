#include "render/ColourBar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "render/ColourTables.h"
#include "render/PerceptualPalette.h"

namespace orvanel {

namespace {

// The layout across the bar: a white gap beside the picture, the ramp in a black frame, the
// ticks, a gap and the labels.
constexpr int kGap = 6;
constexpr int kRampWidth = 12;
constexpr int kTickLength = 3;
constexpr int kLabelGap = 4;
// The ramp's ends lie half a label from the top and bottom, so that the end labels fit.
constexpr int kRampMargin = kLabelHeight / 2 + 1;
// Labels closer than this (top to top) would touch: the later one is left out.
constexpr int kLabelPitch = kLabelHeight + 2;

// The glyphs of the built-in font: 5 x 7 pixels, each row 5 bits, the leftmost the highest.
struct Glyph {
  char c;
  std::array<std::uint8_t, kLabelHeight> rows;
};
constexpr int kGlyphWidth = 5;
constexpr int kGlyphAdvance = kGlyphWidth + 1;
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
    {'/', {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x00}},
    {'p', {0x00, 0x1F, 0x0A, 0x0A, 0x0A, 0x0A, 0x11}},  // pi
    {'d', {0x01, 0x01, 0x0D, 0x13, 0x11, 0x13, 0x0D}},
    {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'e', {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E}},
    {' ', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
};

const Glyph* GlyphOf(char c) {
  for (const Glyph& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

// A number as a short label: two significant digits, the exponent without its plus sign and
// leading zeros ("9.5e-7").
std::string ShortNumber(double value) {
  char text[32];
  // Below a hundredth, the exponent is shorter than the zeros.
  std::snprintf(text, sizeof text, value > 0.0 && value < 0.01 ? "%.1e" : "%.2g", value);
  std::string s = text;
  const std::size_t e = s.find('e');
  if (e == std::string::npos) return s;
  std::string exponent = s.substr(e + 1);
  std::string sign;
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
    if (exponent[0] == '-') sign = "-";
    exponent.erase(0, 1);
  }
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return s.substr(0, e) + "e" + sign + exponent;
}

// Decibels to a tenth, without a trailing ".0".
std::string DecibelNumber(double decibels) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", decibels);
  std::string s = text;
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s == "-0" ? "0" : s;
}

}  // namespace

bool HasPhaseBar(View view) {
  switch (view) {
    case View::RbPalette:
    case View::UvPalette:
    case View::YuvPalette:
    case View::Phase:
    case View::Complex:
      return true;
    case View::Intensity:
    case View::Hologram:
    case View::Dynamic:
    case View::ZeroLines:
      return false;
  }
  return false;
}

Rgb ColourBarColour(View view, double position) {
  position = std::clamp(position, 0.0, 1.0);
  if (!HasPhaseBar(view)) return Grey(static_cast<unsigned>(Round(255.0 * position)));
  // -pi at the bottom, pi at the top: the phase step of the angle, in one turn.
  const long long step = Round((position * 2.0 - 1.0) * (kPhaseSteps / 2));
  const auto p = static_cast<std::size_t>(((step % kPhaseSteps) + kPhaseSteps) % kPhaseSteps);
  switch (view) {
    case View::RbPalette:
      return SharedColourTables().rb[p];
    case View::UvPalette:
    case View::YuvPalette:
      return SharedColourTables().yuv[kAmplitudeLevels - 1][p];
    default:
      return SharedPerceptualPalettes().cyclic[p];
  }
}

std::vector<ColourBarTick> ColourBarTicks(View view, const IntensityScale& scale) {
  if (HasPhaseBar(view))
    return {{0.0, "-p"}, {0.25, "-p/2"}, {0.5, "0"}, {0.75, "p/2"}, {1.0, "p"}};
  // The scale applies to the intensity view only; the other grey views are linear.
  const ScaleKind kind = view == View::Intensity ? scale.kind : ScaleKind::kLinear;
  if (kind == ScaleKind::kLog) {
    const double range = scale.dbRange;
    const double step = range <= 20.0 ? 5.0 : range <= 60.0 ? 10.0 : 20.0;
    std::vector<ColourBarTick> ticks;
    // The bottom end, whatever the range, then every step up to the peak's 0 dB.
    ticks.push_back({0.0, DecibelNumber(-range)});
    for (double d = -std::floor(range / step - 1e-9) * step; d < 0.0; d += step)
      if (range + d > 1e-6) ticks.push_back({1.0 + d / range, DecibelNumber(d)});
    ticks.push_back({1.0, "0 dB"});
    return ticks;
  }
  std::vector<ColourBarTick> ticks;
  for (const double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
    // The fraction of the peak whose grey is at this height: t itself, or t^(1 / gamma).
    const double fraction = kind == ScaleKind::kGamma ? std::pow(t, 1.0 / scale.gamma) : t;
    ticks.push_back({t, ShortNumber(fraction)});
  }
  return ticks;
}

int ColourBarWidth(int pictureWidth) {
  return kColourBarWidth + (4 - (pictureWidth + kColourBarWidth) % 4) % 4;
}

int LabelWidth(const std::string& label) {
  return label.empty() ? 0 : int(label.size()) * kGlyphAdvance - 1;
}

void DrawLabel(FieldRaster& raster, int x, int y, const std::string& label, Rgb colour) {
  for (const char c : label) {
    if (const Glyph* glyph = GlyphOf(c))
      for (int row = 0; row < kLabelHeight; ++row)
        for (int column = 0; column < kGlyphWidth; ++column)
          if ((glyph->rows[std::size_t(row)] >> (kGlyphWidth - 1 - column)) & 1) {
            if (raster.Contains(x + column, y + row)) raster.SetPixel(x + column, y + row, colour);
          }
    x += kGlyphAdvance;
  }
}

void DrawColourBar(FieldRaster& raster, int left, int width, View view,
                   const IntensityScale& scale) {
  const int height = raster.Height();
  for (int y = 0; y < height; ++y)
    for (int x = left; x < left + width; ++x)
      if (raster.Contains(x, y)) raster.SetPixel(x, y, kWhite);
  // The ramp: a frame of one black pixel around its colours, top at the peak.
  const int frameLeft = left + kGap;
  const int frameRight = frameLeft + kRampWidth + 1;
  const bool labelled = height >= 3 * kLabelPitch;
  const int top = labelled ? kRampMargin : 0;
  const int bottom = labelled ? height - 1 - kRampMargin : height - 1;
  const auto put = [&raster](int x, int y, Rgb c) {
    if (raster.Contains(x, y)) raster.SetPixel(x, y, c);
  };
  const int rows = std::max(bottom - top - 1, 1);  // colour rows inside the frame
  for (int y = top; y <= bottom; ++y) {
    const bool edge = y == top || y == bottom;
    const Rgb colour = ColourBarColour(view, 1.0 - double(y - top - 1) / std::max(rows - 1, 1));
    for (int x = frameLeft; x <= frameRight; ++x)
      put(x, y, edge || x == frameLeft || x == frameRight ? kBlack : colour);
  }
  if (!labelled) return;
  // Ticks at the heights of the colours they name, labels beside them; the two ends first, then
  // those in between that have room.
  std::vector<ColourBarTick> ticks = ColourBarTicks(view, scale);
  std::vector<int> drawnTops;
  const auto rowOf = [&](double position) {
    return top + 1 + int(Round((1.0 - position) * (rows - 1)));
  };
  std::vector<std::size_t> order;
  if (!ticks.empty()) {
    order.push_back(ticks.size() - 1);
    order.push_back(0);
    for (std::size_t i = 1; i + 1 < ticks.size(); ++i) order.push_back(i);
  }
  for (const std::size_t i : order) {
    const int row = rowOf(ticks[i].position);
    const int labelTop = std::clamp(row - kLabelHeight / 2, 0, height - kLabelHeight);
    const bool crowded = std::any_of(drawnTops.begin(), drawnTops.end(), [&](int other) {
      return std::abs(other - labelTop) < kLabelPitch;
    });
    if (crowded) continue;
    drawnTops.push_back(labelTop);
    for (int x = frameRight + 1; x <= frameRight + kTickLength; ++x) put(x, row, kBlack);
    DrawLabel(raster, frameRight + kTickLength + kLabelGap + 1, labelTop, ticks[i].label, kBlack);
  }
}

FieldRaster WithColourBar(const Rgb* pixels, int rasterWidth, int width, int height, View view,
                          const IntensityScale& scale) {
  const int barWidth = ColourBarWidth(width);
  FieldRaster out(width + barWidth, height);
  for (int y = 0; y < height; ++y)
    std::copy_n(
        pixels + std::size_t(y) * std::size_t(rasterWidth), width,
        out.pixels.begin() + std::ptrdiff_t(std::size_t(y) * std::size_t(width + barWidth)));
  DrawColourBar(out, width, barWidth, view, scale);
  return out;
}

}  // namespace orvanel
