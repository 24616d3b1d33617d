#pragma once
// Fixtures shared by the viewer and batch-renderer tests: a scratch folder per test, .apm maps
// written into it, a host that records what the window would be told, exact raster comparison
// and plain readers of the two BMP layouts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Files.h"
#include "tests/support/RasterCompare.h"
#include "viewer/Viewer.h"

namespace orvanel::test {

using SampleAt = std::function<ApSample(int col, int row)>;

// An .apm map: 16-bit little-endian width and height, then amplitude, phase pairs row by row.
inline Bytes ApmBytes(int width, int height, const SampleAt& sample) {
  Bytes bytes = {std::uint8_t(width), std::uint8_t(width >> 8), std::uint8_t(height),
                 std::uint8_t(height >> 8)};
  for (int row = 0; row < height; ++row)
    for (int col = 0; col < width; ++col) {
      const ApSample s = sample(col, row);
      bytes.push_back(s.amplitude);
      bytes.push_back(s.phase);
    }
  return bytes;
}

inline std::string WriteApm(const ScratchDir& dir, const std::string& name, int width, int height,
                            const SampleAt& sample) {
  const std::string path = dir.File(name);
  WriteFileBytes(path, ApmBytes(width, height, sample));
  return path;
}

// Amplitudes and phases that differ from pixel to pixel, so that every view draws a picture
// of its own and a shifted or transposed copy shows.
inline ApSample VariedSample(int col, int row) {
  return {std::uint8_t((37 * col + 59 * row + 11) % 256),
          std::uint8_t((13 * col + 29 * row) % kPhaseSteps)};
}

inline ApSample Uniform(std::uint8_t amplitude, std::uint8_t phase, int, int) {
  return {amplitude, phase};
}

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
  void RepaintImage1Now() override { ++repaints; }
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

// The store as a given drawing function leaves it, drawn on a copy.
inline std::unique_ptr<FieldStore> DrawnCopy(const FieldStore& store,
                                             const std::function<void(FieldStore&)>& draw) {
  auto copy = std::make_unique<FieldStore>(store);
  draw(*copy);
  return copy;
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
  TColor Colour(int x, int y) const {
    const std::size_t at = At(x, y);
    return MakeColor(bytes[at + 2], bytes[at + 1], bytes[at]);
  }
};

}  // namespace orvanel::test
