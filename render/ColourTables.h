#pragma once
// The colour tables of the palette views, built on first use and read-only afterwards.

#include <array>

#include "render/Raster.h"

namespace orvanel {

constexpr int kAmplitudeLevels = 256;

// YuvTable[A][p]: colour of amplitude A and phase p in the YUV amplitude-phase palette.
// Row 255 is the UV phase palette.
using YuvTableT = std::array<std::array<TColor, kPhaseSteps>, kAmplitudeLevels>;
// RbPalette[p]: the RB phase palette.
using RbPaletteT = std::array<TColor, kPhaseSteps>;

void BuildYuvTable(YuvTableT& table);
void BuildRbPalette(RbPaletteT& palette);

struct ColourTables {
  YuvTableT YuvTable;
  RbPaletteT RbPalette;
};

// The program's one set of tables, built on first use (YuvTable first, then RbPalette).
const ColourTables& SharedColourTables();

}  // namespace orvanel
