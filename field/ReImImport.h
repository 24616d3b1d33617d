#pragma once
// Import of a complex field from two text tables, the real part and the imaginary part, one
// number per sample. Position c of line r of the real-part table becomes column c, row r.

#include <string>

#include "field/ByteSource.h"
#include "field/FieldStore.h"

namespace orvanel {

// Replaces the extension (from the last '.' after the last '/') by ext, or appends ext.
std::string ReplaceExtension(const std::string& path, const std::string& ext);

// The two tables read for a picked real-part name: .re/.im, or .re1/.im1 in Mathcad mode.
struct TableNames {
  std::string real;
  std::string imaginary;
};
TableNames TableNamesFor(const std::string& pickedName, bool mathcad);

// The reading loop and the extent (steps 6 to 10 of the import: samples, LastCol, LastRow,
// white margins, amplitudes outside the extent zeroed). A null source reads as an empty table.
// When a value overflows, returns false with *error "Invalid floating point operation" or
// "Floating point overflow" and leaves the store exactly as it was.
bool ImportReIm(FieldStore& store, ByteSource* real, ByteSource* imaginary, std::string* error);

// The whole import from a picked real-part file name, running the Mathcad filter first when
// mathcad is set. A table that is missing or cannot be opened reads as empty.
bool ImportReImFiles(FieldStore& store, const std::string& pickedName, bool mathcad,
                     std::string* error);

}  // namespace orvanel
