#include "formats/FieldList.h"

#include <memory>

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

bool IsFieldSize(const std::vector<std::uint64_t>& dims) {
  return dims.size() == 2 && dims[0] >= kFieldMinSide && dims[1] >= kFieldMinSide;
}

Status ListFields(const std::string& path, FileKind kind, std::vector<FieldEntry>* entries,
                  const CancelCheck& cancelled) {
  if (kind == FileKind::kMatlab) return ListMatFile(path, entries, cancelled);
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
