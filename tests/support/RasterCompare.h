/*
 * Compares two rasters of the same template size pixel by pixel. On failure it reports how many
 * pixels differ, and the position and hex values of up to five of them, taken column by column
 * because x is the outer loop.
 */
#pragma once
// Exact raster comparison for the tests: on failure, the count and the first differing pixels.

#include <gtest/gtest.h>

#include <sstream>

#include "render/Raster.h"

namespace orvanel::test {

template <int W, int H>
::testing::AssertionResult SameRaster(const Raster<W, H>& got, const Raster<W, H>& want) {
  std::ostringstream diff;
  if (got.Width() != want.Width() || got.Height() != want.Height())
    return ::testing::AssertionFailure()
           << "the pictures are " << got.Width() << " x " << got.Height() << " and " << want.Width()
           << " x " << want.Height();
  int differing = 0;
  for (int x = 0; x < want.Width(); ++x)
    for (int y = 0; y < want.Height(); ++y)
      if (got.Pixel(x, y) != want.Pixel(x, y) && ++differing <= 5)
        diff << " (" << x << ", " << y << "): 0x" << std::hex << got.Pixel(x, y) << " not 0x"
             << want.Pixel(x, y) << std::dec;
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, first:" << diff.str();
}

}  // namespace orvanel::test
