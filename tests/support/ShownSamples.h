#pragma once
// What a reader showed of a rows x cols input on the classic grid, against the amplitude and
// phase bytes that a script computed for the same picks (row by row, two bytes a sample). The
// first differences are named by the input's own row and column.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "model/LoadedField.h"
#include "model/SampleConversion.h"
#include "support/Files.h"

namespace orvanel::test {

// The picks as the scripts take them: "0,4,8,...".
inline std::string PickList(const std::vector<std::uint64_t>& picks, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += (k ? "," : "") + std::to_string(picks[std::size_t(k)]);
  return text;
}

inline void ExpectShownSamples(const LoadedField& loaded, std::uint64_t rows, std::uint64_t cols,
                               const std::string& expectedFile) {
  const DisplayPicking picking = PickDisplay(rows, cols);
  EXPECT_EQ(loaded.lastCol, picking.cols.shown - 1);
  EXPECT_EQ(loaded.lastRow, picking.rows.shown - 1);
  EXPECT_EQ(loaded.scaleX, picking.cols.scale);
  EXPECT_EQ(loaded.scaleY, picking.rows.scale);
  const Bytes expected = ReadFileBytes(expectedFile);
  ASSERT_EQ(expected.size(), 2u * std::size_t(picking.ShownRows()) * picking.ShownCols());
  std::ostringstream diff;
  int differing = 0;
  for (int y = 0; y < picking.ShownRows(); ++y)
    for (int x = 0; x < picking.ShownCols(); ++x) {
      const std::size_t k = 2 * (std::size_t(y) * picking.ShownCols() + std::size_t(x));
      const ApSample want{expected[k], expected[k + 1]};
      const ApSample got = loaded.samples[std::size_t(x)][std::size_t(y)];
      if (got != want && ++differing <= 5)
        diff << " row " << picking.rowIndex[std::size_t(y)] << " column "
             << picking.colIndex[std::size_t(x)] << ": " << int(got.amplitude) << "/"
             << int(got.phase) << " not " << int(want.amplitude) << "/" << int(want.phase) << ";";
    }
  EXPECT_EQ(differing, 0) << "first differences (amplitude/phase):" << diff.str();
}

}  // namespace orvanel::test
