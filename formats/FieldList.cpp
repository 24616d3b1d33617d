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

bool ListFields(const std::string& path, FileKind kind, std::vector<FieldEntry>* entries,
                std::string* error, const CancelCheck& cancelled) {
  if (kind == FileKind::kMatlab) return ListMatFile(path, entries, error, cancelled);
  std::unique_ptr<FileSource> file = FileSource::Open(path, error);
  if (!file) return false;
  if (kind == FileKind::kNpz) return ListNpz(*file, path, entries, error);
  if (kind == FileKind::kNpy) {
    NpyHeader header;
    NpyLayout layout;
    std::string problem;
    if (!ReadNpyHeader(*file, &header, &problem)) {
      if (error) *error = path + ": " + problem;
      return false;
    }
    const bool shown = CheckNpyArray(header, file->Size(), &layout, &problem);
    *entries = {{"", header.shape, NpyTypeName(header), shown && IsFieldSize(header.shape)}};
    return true;
  }
  if (error) *error = path + ": no list of fields for this kind of file";
  return false;
}

}  // namespace orvanel
