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
    for (const std::uint64_t d : e.dims) dims.append(reinterpret_cast<const char*>(&d), sizeof d);
    w.PutText(e.name);
    w.PutText(dims);
    w.PutText(e.type);
    const std::uint8_t isField = e.isField ? 1 : 0;
    w.Put(&isField, 1);
  }
  return std::string(w.bytes.begin(), w.bytes.end());
}

bool DecodeFieldEntries(std::string_view bytes, std::vector<FieldEntry>* entries) {
  entries->clear();
  ByteReader r(bytes);
  while (!r.AtEnd()) {
    FieldEntry e;
    std::string dims;
    std::uint8_t isField = 0;
    if (!r.GetText(&e.name, kMaxEntryText) || !r.GetText(&dims, kMaxEntryText) ||
        dims.size() % 8 != 0 || !r.GetText(&e.type, kMaxEntryText) || !r.Get(&isField, 1) ||
        isField > 1)
      return false;
    e.isField = isField == 1;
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
    const bool shown = CheckNpyArray(header, (*file)->Size(), &layout).Ok();
    *entries = {{"", header.shape, NpyTypeName(header), shown && IsFieldSize(header.shape)}};
    return {};
  }
  return Refuse(path, "no list of fields for this kind of file");
}

}  // namespace orvanel
