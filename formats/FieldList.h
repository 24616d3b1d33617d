#pragma once
// What a file holds, entry by entry: the arrays of an .npz archive, the variables of a MATLAB
// file, the datasets of an HDF5 file, the one array of an .npy file or map. A field is a 2-D
// numeric array of a type Orvanel shows with at least 2 samples on each side, or a stack of them
// (a 3-D array of frames). With none named, a file shows its first 2-D field, and a file without
// one its first stack at frame 0: a file that held a field before stacks counted opens as it did.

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
  bool isField = false;             // 2-D or a stack, shown type, at least 2 x 2 samples a frame
  bool isStack = false;             // a field that is a 3-D stack of frames
  bool framesLast = false;          // a stack's frames on its last axis (MATLAB's H x W x N)
};

// "300 x 400", or "2 x 3 x 4".
std::string SizeText(const std::vector<std::uint64_t>& dims);

// True for a 2-D size with at least kFieldMinSide samples on each side.
bool IsFieldSize(const std::vector<std::uint64_t>& dims);

// True for a 3-D size of at least one frame of at least kFieldMinSide samples on each side, the
// frames first (N x H x W) or last (H x W x N).
bool IsStackSize(const std::vector<std::uint64_t>& dims, bool framesLast);

// True when what the entry says of itself fits its size: a field is a field's or a stack's size.
bool ShapeFits(const FieldEntry& entry);

// The entry's size as a list shows it: "300 x 400", a stack "N x H x W" whatever its axes' order.
std::string ShapeText(const FieldEntry& entry);

// The entry a file shows with none named: the first 2-D field, else the first stack; or null.
const FieldEntry* DefaultField(const std::vector<FieldEntry>& entries);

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
