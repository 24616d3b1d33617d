#include "formats/tables/MathcadFilter.h"

namespace orvanel {

namespace {

constexpr std::uint8_t kMinus = '-';
constexpr std::uint8_t kBlank = ' ';

}  // namespace

void MathcadConvertPiece(const std::uint8_t* data, std::size_t size, bool& afterDigit,
                         std::vector<std::uint8_t>& out) {
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint8_t b = data[i];
    // Mathcad writes "1.5-2.5" for two numbers; a blank makes the minus start the second one.
    if (b == kMinus && afterDigit) out.push_back(kBlank);
    afterDigit = b >= '0' && b <= '9';
    out.push_back(b);
  }
}

std::vector<std::uint8_t> MathcadConvert(const std::vector<std::uint8_t>& source) {
  std::vector<std::uint8_t> out;
  out.reserve(source.size());
  bool afterDigit = false;
  MathcadConvertPiece(source.data(), source.size(), afterDigit, out);
  return out;
}

std::string MathcadOutputName(const std::string& fileName) {
  // The extension runs to the end of the name, so "1" after the extension, or after a name
  // without one, is "1" after the whole name.
  return fileName + "1";
}

}  // namespace orvanel
