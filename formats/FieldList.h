#pragma once
// What a file holds, entry by entry: the arrays of an .npz archive, the variables of a MATLAB
// file, the datasets of an HDF5 file, the one array of an .npy file or map. A field is a 2-D
// numeric array of a type Orvanel shows with at least 2 samples on each side; a file shows its
// first field unless one is named.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "formats/FileKind.h"
#include "platform/ChildProcessRead.h"

namespace orvanel {

inline constexpr std::uint64_t kFieldMinSide = 2;

struct FieldEntry {
  std::string name;  // the array's, variable's or dataset's name ("" for an .npy file or map)
  std::vector<std::uint64_t> dims;  // rows, columns, ... (MATLAB's and NumPy's order)
  std::string type;                 // "complex64", "complex double", "char", ...
  bool isField = false;             // 2-D, shown type, at least 2 x 2 samples
};

// "300 x 400", or "2 x 3 x 4".
std::string SizeText(const std::vector<std::uint64_t>& dims);

// True for a 2-D size with at least kFieldMinSide samples on each side.
bool IsFieldSize(const std::vector<std::uint64_t>& dims);

// Lists the entries of the file at path, of the given kind (SniffFile's answer, or what its
// extension says for kUnknown): kNpy, kNpz, kMatlab or kHdf5. Refused when the file cannot be read
// or is damaged (the reader's refusal); cancelled as ReadInChildProcess takes it.
Status ListFields(const std::string& path, FileKind kind, std::vector<FieldEntry>* entries,
                  const CancelCheck& cancelled = {});

// A list as it crosses from a child process: length-prefixed texts. Decoding fails on anything
// but a whole list.
std::string EncodeFieldEntries(const std::vector<FieldEntry>& entries);
bool DecodeFieldEntries(std::string_view bytes, std::vector<FieldEntry>* entries);

}  // namespace orvanel
