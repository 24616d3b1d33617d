#pragma once
// Import of a complex field from two text tables, the real part and the imaginary part, one
// number per sample. Position c of line r of the real-part table becomes column c, row r.

#include <cstdint>
#include <string>

#include "field/ByteSource.h"
#include "field/FieldStore.h"
#include "field/LoadedField.h"

namespace orvanel {

// Replaces the extension (from the last '.' after the last '/') by ext, or appends ext.
std::string ReplaceExtension(const std::string& path, const std::string& ext);

// The two tables read for a picked real-part name: .re/.im, or .re1/.im1 in Mathcad mode.
struct TableNames {
  std::string real;
  std::string imaginary;
};
TableNames TableNamesFor(const std::string& pickedName, bool mathcad);

// What the reading loop counted: the longest line and the number of lines (both 8-bit, as the
// loop counts them), and the largest column and row at which a sample was stored.
struct ReImCounts {
  std::uint8_t longestLine = 0;
  std::uint8_t lineCount = 0;
  std::uint8_t lastStoredCol = 0;
  std::uint8_t lastStoredRow = 0;
};

// The reading loop alone, writing straight into grid. On an overflow it
// returns false with *error set; the samples before the failing one are then already written.
bool ReadReImSamples(FieldGrid& grid, ByteSource* real, ByteSource* imaginary, ReImCounts* counts,
                     std::string* error);

// The reading loop and the extent: fills *out with the samples (starting from start, what the
// field held before, so that samples no table reaches keep it) and LastCol, LastRow as the
// largest stored column and row. A null source reads as an empty table. When a value overflows,
// returns false with *error "Invalid floating point operation" or "Floating point overflow".
bool ReadReIm(ByteSource* real, ByteSource* imaginary, const FieldGrid& start, LoadedField* out,
              std::string* error);

// The same from a picked real-part file name: the tables named .re and .im. A table that is
// missing or cannot be opened reads as empty. (The Mathcad mode reads the converted copies that
// export/MathcadCopies.h writes, from the bytes it wrote.)
bool ReadReImFiles(const std::string& pickedName, const FieldGrid& start, LoadedField* out,
                   std::string* error);

// Table names are made by swapping extensions, which may not match the letter case of the
// files on a case-sensitive file system: a name that does not exist is then looked up in its
// folder without regard to case (the first match in name order wins).
std::string FindTableFile(const std::string& name);

}  // namespace orvanel
