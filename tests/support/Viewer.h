#pragma once
// What the viewer tests share: a host that records what the window would be told, answers for
// the file dialogs, and plain readers of the two BMP layouts.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/Maps.h"
#include "support/RasterCompare.h"
#include "viewer/Viewer.h"

namespace orvanel::test {

inline FileDialog Picks(const std::string& path) {
  return [path] { return std::optional<std::string>(path); };
}
inline std::optional<std::string> Cancelled() { return std::nullopt; }

// What the window would be told, counted.
struct RecordingHost : ViewerHost {
  std::map<PictureControl, int> shown;
  int repaints = 0;
  std::vector<std::string> errors;
  std::function<void()> onStateChanged;

  void PictureShown(PictureControl control) override { ++shown[control]; }
  void RepaintFieldNow() override { ++repaints; }
  void StateChanged() override {
    if (onStateChanged) onStateChanged();
  }
  void ShowError(const std::string& message) override { errors.push_back(message); }

  int Shown(PictureControl control) const {
    const auto it = shown.find(control);
    return it == shown.end() ? 0 : it->second;
  }
  void Reset() {
    shown.clear();
    repaints = 0;
    errors.clear();
  }
};

// The pictures that a view draws from the viewer's field as it is now, on copies of its rasters.
inline std::unique_ptr<RasterSet> DrawnCopy(const Viewer& v, View view) {
  auto rasters = std::make_unique<RasterSet>(v.Rasters());
  DrawView(view, v.Store(), *rasters, v.Settings());
  return rasters;
}

inline std::uint32_t Le32(const Bytes& b, std::size_t at) {
  return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
         std::uint32_t(b[at + 3]) << 24;
}

// A BMP as its headers describe it; pixel(x, y) counts y from the top of the picture.
struct BmpView {
  const Bytes& bytes;
  std::uint32_t Width() const { return Le32(bytes, 18); }
  std::uint32_t Height() const { return Le32(bytes, 22); }
  int Bits() const { return bytes[28] | bytes[29] << 8; }
  std::size_t PixelOffset() const { return Le32(bytes, 10); }
  std::size_t RowStride() const { return (Width() * std::size_t(Bits()) / 8 + 3) / 4 * 4; }
  std::size_t At(int x, int y) const {
    return PixelOffset() + (Height() - 1 - std::size_t(y)) * RowStride() +
           std::size_t(x) * std::size_t(Bits()) / 8;
  }
  std::uint8_t GreyLevel(int x, int y) const { return bytes[At(x, y)]; }
  Rgb Colour(int x, int y) const {
    const std::size_t at = At(x, y);
    return MakeRgb(bytes[at + 2], bytes[at + 1], bytes[at]);
  }
};

}  // namespace orvanel::test
