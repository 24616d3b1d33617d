#pragma once
// The Mathcad compatibility filter: copies a table byte for byte, inserting one blank before
// every '-' that directly follows a decimal digit, so that "1.5-2.5" reads as two numbers.
// The copies are written to disk by formats/tables/MathcadCopies.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvanel {

// The converted copy of a byte sequence.
std::vector<std::uint8_t> MathcadConvert(const std::vector<std::uint8_t>& source);

// Converts one piece of a longer byte sequence, appending to out. afterDigit tells whether the
// byte before the piece was a digit (false at the start) and is updated for the next piece.
void MathcadConvertPiece(const std::uint8_t* data, std::size_t size, bool& afterDigit,
                         std::vector<std::uint8_t>& out);

// The name of the converted table: "1" appended to the extension (".re" -> ".re1").
std::string MathcadOutputName(const std::string& fileName);

}  // namespace orvanel
