/*
 * Describes, checks and serialises the entries a file holds. ListFields dispatches on the kind:
 * MATLAB and HDF5 files go to their readers, .npz and .npy through a FileSource. The size tests
 * decide field or stack, and DefaultField picks the entry shown with none named. The encoder and
 * decoder carry a list from a child process as texts plus one flag byte per entry.
 */
#include "formats/FieldList.h"

#include <cstring>
#include <memory>

#include "formats/hdf5/Hdf5File.h"
#include "formats/matlab/MatFile.h"
#include "formats/numpy/NpyFile.h"
#include "formats/numpy/NpzFile.h"

namespace orvanel {

std::string SizeText(const std::vector<std::uint64_t>& dims) {
  std::string text;
  for (std::size_t i = 0; i < dims.size(); ++i)
    text += (i == 0 ? "" : " x ") + std::to_string(dims[i]);
  return text;
}

namespace {

// Each text of an entry that crosses from a child process is at most this long.
constexpr std::uint64_t kMaxEntryText = std::uint64_t(1) << 20;

}  // namespace

std::string EncodeFieldEntries(const std::vector<FieldEntry>& entries) {
  ByteWriter w;
  for (const FieldEntry& e : entries) {
    std::string dims;
    // Each dimension goes in as its 8 bytes in this machine's order, and the decoder reads them
    // back the same way.
    for (const std::uint64_t d : e.dims) dims.append(reinterpret_cast<const char*>(&d), sizeof d);
    w.PutText(e.name);
    w.PutText(dims);
    w.PutText(e.type);
    // Bit 0 is isField, bit 1 isStack and bit 2 framesLast, so a frames-last stack is 7.
    const auto shape = static_cast<std::uint8_t>((e.isField ? 1 : 0) | (e.isStack ? 2 : 0) |
                                                 (e.framesLast ? 4 : 0));
    w.Put(&shape, 1);
  }
  return std::string(w.bytes.begin(), w.bytes.end());
}

bool DecodeFieldEntries(std::string_view bytes, std::vector<FieldEntry>* entries) {
  entries->clear();
  ByteReader r(bytes);
  // A truncated tail, a dims text that is not a multiple of 8 bytes, or a bad flag byte fails the
  // whole list, with the earlier entries left in *entries.
  while (!r.AtEnd()) {
    FieldEntry e;
    std::string dims;
    std::uint8_t shape = 0;
    // A stack is a field, and only a stack has its frames on an axis.
    if (!r.GetText(&e.name, kMaxEntryText) || !r.GetText(&dims, kMaxEntryText) ||
        dims.size() % 8 != 0 || !r.GetText(&e.type, kMaxEntryText) || !r.Get(&shape, 1) ||
        shape > 7 || ((shape & 2) != 0 && (shape & 1) == 0) ||
        ((shape & 4) != 0 && (shape & 2) == 0))
      return false;
    e.isField = (shape & 1) != 0;
    e.isStack = (shape & 2) != 0;
    e.framesLast = (shape & 4) != 0;
    for (std::size_t i = 0; i < dims.size(); i += 8) {
      std::uint64_t d;
      std::memcpy(&d, dims.data() + i, sizeof d);
      e.dims.push_back(d);
    }
    entries->push_back(std::move(e));
  }
  return true;
}

bool IsFieldSize(const std::vector<std::uint64_t>& dims) {
  return dims.size() == 2 && dims[0] >= kFieldMinSide && dims[1] >= kFieldMinSide;
}

bool IsStackSize(const std::vector<std::uint64_t>& dims, bool framesLast) {
  if (dims.size() != 3) return false;
  // In frames-last order {300, 400, 5} is 5 frames of 300 x 400.
  const std::uint64_t frames = framesLast ? dims[2] : dims[0];
  const std::uint64_t rows = framesLast ? dims[0] : dims[1];
  const std::uint64_t cols = framesLast ? dims[1] : dims[2];
  return frames >= 1 && rows >= kFieldMinSide && cols >= kFieldMinSide;
}

bool ShapeFits(const FieldEntry& entry) {
  // A non-field carries neither stack flag, and a plain field never claims framesLast.
  if (!entry.isField) return !entry.isStack && !entry.framesLast;
  if (entry.isStack) return IsStackSize(entry.dims, entry.framesLast);
  return !entry.framesLast && IsFieldSize(entry.dims);
}

std::string ShapeText(const FieldEntry& entry) {
  if (!entry.isStack || !entry.framesLast || entry.dims.size() != 3) return SizeText(entry.dims);
  return SizeText({entry.dims[2], entry.dims[0], entry.dims[1]});
}

// Two passes, so a 2-D field anywhere beats a stack earlier in the list.
const FieldEntry* DefaultField(const std::vector<FieldEntry>& entries) {
  for (const FieldEntry& e : entries)
    if (e.isField && !e.isStack) return &e;
  for (const FieldEntry& e : entries)
    if (e.isStack) return &e;
  return nullptr;
}

Status ListFields(const std::string& path, FileKind kind, std::vector<FieldEntry>* entries,
                  const CancelCheck& cancelled) {
  if (kind == FileKind::kMatlab) return ListMatFile(path, entries, cancelled);
  if (kind == FileKind::kHdf5) return ListHdf5File(path, entries, cancelled);
  const Result<std::unique_ptr<FileSource>> file = FileSource::Open(path);
  if (!file) return file.Failure();
  if (kind == FileKind::kNpz) return ListNpz(**file, path, entries);
  if (kind == FileKind::kNpy) {
    NpyHeader header;
    NpyLayout layout;
    if (Status read = ReadNpyHeader(**file, &header); !read) return read.About(path);
    // A 3-D array is checked as a stack, at its first frame.
    const bool stack =
        IsStackSize(header.shape, false) && CheckNpyArray(header, (*file)->Size(), &layout, 0).Ok();
    // A 3-D array counts as a stack, frames first, only when frame 0 passes the check. Otherwise
    // the whole array is checked, and the entry is a field only if that check passes and its shape
    // is a field's.
    const bool shown = stack || CheckNpyArray(header, (*file)->Size(), &layout).Ok();
    *entries = {{"", header.shape, NpyTypeName(header),
                 shown && (IsFieldSize(header.shape) || stack), stack, false}};
    return {};
  }
  return Refuse(path, "no list of fields for this kind of file");
}

}  // namespace orvanel
