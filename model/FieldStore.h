#pragma once
// The whole data model of the viewer: the field, the legend and their bookkeeping. Plain data,
// handed by reference to whatever reads or writes it. The pictures drawn from it live beside it
// (render/Raster.h).

#include <array>
#include <cstdint>

#include "model/Types.h"

namespace orvanel {

// Grids are indexed [x][y]: column first, so the 256 rows of column 0 come first in memory.
using FieldGrid = std::array<std::array<ApSample, kFieldSize>, kFieldSize>;
using LegendGrid = std::array<std::array<ApSample, kLegendSize>, kLegendSize>;
// The magnitude of each shown sample in single precision, [x][y] like fieldMap, in the input's
// own unit (the scales divide by the peak): what the log and power-law scales read, since an
// amplitude byte resolves only 48 dB. A map's samples have only their bytes, A / 255.
using MagnitudeGrid = std::array<std::array<float, kFieldSize>, kFieldSize>;

struct MapSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const MapSize&, const MapSize&) = default;
};

struct FieldStore {
  FieldGrid fieldMap{};
  LegendGrid legendMap{};
  MagnitudeGrid magnitudes{};  // inside the extent; 0 outside it
  // The visible extent: columns 0..lastCol and rows 0..lastRow, both included.
  std::uint8_t lastCol = 0;
  std::uint8_t lastRow = 0;
  MapSize mapHeader{};  // size of the last map file loaded
  float scaleX = 0.0f;  // resampling factors of the last map load, single precision on purpose
  float scaleY = 0.0f;
  bool mapLoaded = false;
  std::uint8_t phaseOffset = 0;
  std::uint8_t prevPhaseOffset = 0;
  std::uint8_t animStep = 0;  // 0..29
  std::int32_t markerX = 0;
  std::int32_t markerY = 0;
};

}  // namespace orvanel
