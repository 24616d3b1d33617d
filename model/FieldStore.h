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

struct MapSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const MapSize&, const MapSize&) = default;
};

struct FieldStore {
  FieldGrid FieldMap{};
  LegendGrid LegendMap{};
  // The visible extent: columns 0..LastCol and rows 0..LastRow, both included.
  std::uint8_t LastCol = 0;
  std::uint8_t LastRow = 0;
  MapSize MapHeader{};  // size of the last map file loaded
  float ScaleX = 0.0f;  // resampling factors of the last map load, single precision on purpose
  float ScaleY = 0.0f;
  bool MapLoaded = false;
  std::uint8_t PhaseOffset = 0;
  std::uint8_t PrevPhaseOffset = 0;
  std::uint8_t AnimStep = 0;  // 0..29
  std::int32_t MarkerX = 0;
  std::int32_t MarkerY = 0;
};

}  // namespace orvanel
