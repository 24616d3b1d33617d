// The Mathcad filter: n input bytes with k minus signs right after a digit give n + k bytes, the
// input with one blank before each of those minus signs, and a conversion split into two pieces
// gives the same bytes as one in a piece.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "formats/tables/MathcadFilter.h"
#include "fuzz/FuzzSupport.h"

using namespace orvanel;

namespace {

bool IsDigitByte(std::uint8_t b) { return b >= '0' && b <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> input(data, data + size);
  const std::vector<std::uint8_t> output = MathcadConvert(input);

  std::size_t k = 0;
  for (std::size_t i = 1; i < size; ++i)
    if (input[i] == '-' && IsDigitByte(input[i - 1])) ++k;
  ORVANEL_FUZZ_CHECK(output.size() == size + k);

  // Taking out the blank in front of each such minus sign gives the input back. The blanks are
  // found from the input: the output alone cannot tell "1-2" from "1 -2".
  std::vector<std::uint8_t> restored;
  restored.reserve(size);
  std::size_t j = 0;
  for (std::size_t i = 0; i < size && j < output.size(); ++i, ++j) {
    if (i > 0 && input[i] == '-' && IsDigitByte(input[i - 1])) {
      ORVANEL_FUZZ_CHECK(output[j] == ' ');
      ++j;
    }
    if (j < output.size()) restored.push_back(output[j]);
  }
  ORVANEL_FUZZ_CHECK(restored == input);

  const std::size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  std::vector<std::uint8_t> pieces;
  bool afterDigit = false;
  MathcadConvertPiece(data, cut, afterDigit, pieces);
  MathcadConvertPiece(data + cut, size - cut, afterDigit, pieces);
  ORVANEL_FUZZ_CHECK(pieces == output);
  return 0;
}
