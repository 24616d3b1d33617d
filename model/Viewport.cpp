/*
 * Checks a viewport against the size of an input and parses the texts that give a grid size, a
 * region, a fit and a reduction. CheckViewport tests the grid bounds first, then the region
 * against the input, then, for the mean, how many samples one reduction would hold, with
 * ShownRegion turning a whole region into the full input. Each parser writes its outputs only when
 * the whole text is accepted.
 */
#include "model/Viewport.h"

#include <charconv>
#include <vector>

namespace orvanel {

namespace {

std::string SizeText(std::uint64_t cols, std::uint64_t rows) {
  return std::to_string(cols) + " x " + std::to_string(rows);
}

// Only plain decimal digits filling the whole text pass: from_chars refuses a sign, and a value
// past the uint64 range gives an error.
bool ParseUnsigned(std::string_view text, std::uint64_t* value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

// Empty parts are kept: "4x" gives "4" and "", and text without the separator gives one part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

}  // namespace

std::string CheckViewport(const Viewport& viewport, std::uint64_t rows, std::uint64_t cols) {
  if (viewport.gridWidth < kMinGrid || viewport.gridWidth > kMaxGrid ||
      viewport.gridHeight < kMinGrid || viewport.gridHeight > kMaxGrid)
    return "the display grid " +
           SizeText(std::uint64_t(viewport.gridWidth), std::uint64_t(viewport.gridHeight)) +
           " is outside " + std::to_string(kMinGrid) + " x " + std::to_string(kMinGrid) + " to " +
           std::to_string(kMaxGrid) + " x " + std::to_string(kMaxGrid);
  const Region& r = viewport.region;
  // r.x < cols is tested before cols - r.x is formed, so the subtraction cannot wrap. For a 300 x
  // 200 input, region 250,0,60,10 is refused because 60 > 50.
  if (!r.IsWhole() && (r.x >= cols || r.y >= rows || r.width > cols - r.x || r.height > rows - r.y))
    return "the region " + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
           std::to_string(r.width) + "," + std::to_string(r.height) + " lies outside the " +
           SizeText(cols, rows) + " field";
  const Region shown = ShownRegion(viewport, rows, cols);
  // Dividing instead of multiplying keeps width * height from overflowing. For an 8192 x 4096
  // region, 2^24 / 8192 = 2048 and 4096 > 2048, so it is refused.
  if (viewport.reduce == Reduce::kMean &&
      (shown.width > std::uint64_t(viewport.gridWidth) ||
       shown.height > std::uint64_t(viewport.gridHeight)) &&
      (shown.height > kMostMeanSamples / shown.width))
    return "the mean of " + SizeText(shown.width, shown.height) + " samples is more than the " +
           std::to_string(kMostMeanSamples) +
           " that one reduction holds; show a smaller region, or pick";
  return {};
}

Region ShownRegion(const Viewport& viewport, std::uint64_t rows, std::uint64_t cols) {
  if (viewport.region.IsWhole()) return {0, 0, cols, rows};
  return viewport.region;
}

bool ParseGridSize(const std::string& text, int* width, int* height) {
  const auto parts = Split(text, 'x');
  std::uint64_t w = 0, h = 0;
  if (parts.size() != 2 || !ParseUnsigned(parts[0], &w) || !ParseUnsigned(parts[1], &h) ||
      w < std::uint64_t(kMinGrid) || w > std::uint64_t(kMaxGrid) || h < std::uint64_t(kMinGrid) ||
      h > std::uint64_t(kMaxGrid))
    return false;
  *width = int(w);
  *height = int(h);
  return true;
}

// A zero width or height is refused here, so a parsed region never means the whole input; its
// bounds are left to CheckViewport.
bool ParseRegion(const std::string& text, Region* region) {
  const auto parts = Split(text, ',');
  Region r;
  if (parts.size() != 4 || !ParseUnsigned(parts[0], &r.x) || !ParseUnsigned(parts[1], &r.y) ||
      !ParseUnsigned(parts[2], &r.width) || !ParseUnsigned(parts[3], &r.height) || r.width == 0 ||
      r.height == 0)
    return false;
  *region = r;
  return true;
}

bool ParseFit(const std::string& text, Fit* fit) {
  if (text == "fill")
    *fit = Fit::kFill;
  else if (text == "aspect")
    *fit = Fit::kAspect;
  else
    return false;
  return true;
}

bool ParseReduce(const std::string& text, Reduce* reduce) {
  if (text == "pick")
    *reduce = Reduce::kPick;
  else if (text == "mean")
    *reduce = Reduce::kMean;
  else
    return false;
  return true;
}

// Any value other than kFill or kPick takes the second name.
const char* FitName(Fit fit) { return fit == Fit::kFill ? "fill" : "aspect"; }
const char* ReduceName(Reduce reduce) { return reduce == Reduce::kPick ? "pick" : "mean"; }

}  // namespace orvanel
