#pragma once
// Amplitude-phase maps for the tests: the bytes of a map of any size, written into a scratch
// folder, and sample patterns that show a shifted or transposed picture.

#include <cstdint>
#include <functional>
#include <string>

#include "model/Types.h"
#include "support/Files.h"

namespace orvanel::test {

using SampleAt = std::function<ApSample(int col, int row)>;

// The 4-byte header alone: 16-bit little-endian width and height.
inline Bytes ApmHeader(int width, int height) {
  return {std::uint8_t(width & 0xFF), std::uint8_t((width >> 8) & 0xFF),
          std::uint8_t(height & 0xFF), std::uint8_t((height >> 8) & 0xFF)};
}

// A whole map: the header, then amplitude, phase pairs row by row.
inline Bytes ApmBytes(int width, int height, const SampleAt& sample) {
  Bytes bytes = ApmHeader(width, height);
  bytes.reserve(bytes.size() + 2 * std::size_t(width) * std::size_t(height));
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

}  // namespace orvanel::test
