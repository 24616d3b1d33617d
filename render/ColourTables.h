#pragma once
// The colour tables of the palette views, built on first use and read-only afterwards.

#include <array>

#include "render/Raster.h"

namespace orvanel {

constexpr int kAmplitudeLevels = 256;

// yuv[A][p]: colour of amplitude A and phase p in the YUV amplitude-phase palette.
// Row 255 is the UV phase palette.
using YuvTable = std::array<std::array<Rgb, kPhaseSteps>, kAmplitudeLevels>;
// rb[p]: the RB phase palette.
using RbPalette = std::array<Rgb, kPhaseSteps>;

void BuildYuvTable(YuvTable& table);
void BuildRbPalette(RbPalette& palette);

struct ColourTables {
  YuvTable yuv;
  RbPalette rb;
};

// The program's one set of tables, built on first use (yuv first, then rb).
const ColourTables& SharedColourTables();

}  // namespace orvanel
