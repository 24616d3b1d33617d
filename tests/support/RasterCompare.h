#pragma once
// Exact raster comparison for the tests: on failure, the count and the first differing pixels.

#include <gtest/gtest.h>

#include <sstream>

#include "render/Raster.h"

namespace orvanel::test {

template <int W, int H>
::testing::AssertionResult SameRaster(const Raster<W, H>& got, const Raster<W, H>& want) {
  std::ostringstream diff;
  int differing = 0;
  for (int x = 0; x < W; ++x)
    for (int y = 0; y < H; ++y)
      if (got.Pixel(x, y) != want.Pixel(x, y) && ++differing <= 5)
        diff << " (" << x << ", " << y << "): 0x" << std::hex << got.Pixel(x, y) << " not 0x"
             << want.Pixel(x, y) << std::dec;
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ, first:" << diff.str();
}

}  // namespace orvanel::test
