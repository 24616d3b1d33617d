#pragma once
// Marks of the vortices drawn over a picture: a small ring around each centre, bright green for
// a positive charge and bright magenta for a negative one, each with a one-pixel dark outline so
// that it stands out on grey, palette and zero-line pictures alike. A charge beyond one carries
// its magnitude beside the ring in a tiny digit font.

#include <span>

#include "render/Raster.h"

namespace orvanel {

// Where a mark goes and what it says: a vortex's centre in display coordinates (sample (i, j) at
// (i, j)) and its charge.
struct VortexMark {
  double x = 0.0;
  double y = 0.0;
  int charge = 0;
};

constexpr Rgb kPositiveVortexColour = MakeRgb(0, 255, 0);
constexpr Rgb kNegativeVortexColour = MakeRgb(255, 0, 255);
constexpr Rgb kVortexOutlineColour = MakeRgb(0, 0, 0);
constexpr int kVortexRingRadius = 4;  // pixels from the centre to the middle of the ring

// Draws the marks of the vortices onto picture, which the caller owns: the
// viewer hands it a copy of a view. Only pixels in columns 0..lastCol and rows 0..lastRow that lie
// in the picture change. All outlines go down first, then the rings, then the digits, so that a
// neighbour's outline never cuts a ring.
template <int W, int H>
void DrawVortexMarks(Raster<W, H>& picture, std::span<const VortexMark> vortices, int lastCol,
                     int lastRow);

extern template void DrawVortexMarks(FieldRaster&, std::span<const VortexMark>, int, int);
extern template void DrawVortexMarks(LegendRaster&, std::span<const VortexMark>, int, int);
extern template void DrawVortexMarks(Raster<kFieldSize, kFieldSize>&, std::span<const VortexMark>,
                                     int, int);

}  // namespace orvanel
