#include "formats/FieldFiles.h"

#include <algorithm>

#include "formats/FileKind.h"
#include "formats/map/MapFile.h"
#include "formats/matlab/MatFile.h"
#include "formats/numpy/NpyFile.h"
#include "formats/numpy/NpzFile.h"
#include "formats/tables/TablePair.h"
#include "platform/FileNames.h"

namespace orvanel {

Reading ReadingFor(const std::string& path, UnknownContent unknown, std::string* refusal) {
  const FileKind kind = SniffFile(path);
  switch (kind) {
    case FileKind::kNpy:
      return Reading::kNpy;
    case FileKind::kNpz:
      return Reading::kNpz;
    case FileKind::kMatlab:
      return Reading::kMat;
    case FileKind::kUnknown:
      break;
    default:
      if (refusal) *refusal = NotAFieldMessage(path, kind);
      return Reading::kRefused;
  }
  if (IsTableName(path)) return Reading::kTables;
  const std::string ext = LowerExtension(path);
  if (ext == ".npy") return Reading::kNpy;
  if (ext == ".npz") return Reading::kNpz;
  if (ext == ".mat") return Reading::kMat;
  if (ext == ".apm") return Reading::kMap;
  return unknown == UnknownContent::kMap ? Reading::kMap : Reading::kTables;
}

std::vector<FieldEntry> FieldsOf(const std::vector<FieldEntry>& entries) {
  std::vector<FieldEntry> fields;
  std::copy_if(entries.begin(), entries.end(), std::back_inserter(fields),
               [](const FieldEntry& e) { return e.isField; });
  return fields;
}

namespace {

bool ReadAs(Reading reading, const OpenRequest& request, const std::string& variable,
            LoadedField* out, std::string* error, const CancelCheck& cancelled) {
  const std::string& path = request.path;
  switch (reading) {
    case Reading::kMap:
      return ReadMapFile(path, out, error);
    case Reading::kNpy:
      return ReadNpyFile(path, out, error);
    case Reading::kNpz:
      return ReadNpzFile(path, variable, out, error, cancelled);
    case Reading::kMat:
      return ReadMatFile(path, variable, out, error, cancelled);
    case Reading::kTables:
      return ReadTablePair(path, request.mathcad, out, error);
    case Reading::kRefused:
      break;
  }
  return false;
}

}  // namespace

OpenResult ReadForOpen(const OpenRequest& request, const CancelCheck& cancelled) {
  OpenResult result;
  auto finish = [&](bool ok) {
    if (ok)
      result.status = OpenResult::Status::kLoaded;
    else
      result.status =
          cancelled && cancelled() ? OpenResult::Status::kCancelled : OpenResult::Status::kRefused;
    if (!ok) result.field.reset();
    return std::move(result);
  };
  const Reading reading = request.tablesOnly
                              ? Reading::kTables
                              : ReadingFor(request.path, request.unknown, &result.error);
  if (reading == Reading::kRefused) return finish(false);

  std::string variable = request.variable;
  const bool several = reading == Reading::kNpz || reading == Reading::kMat;
  if (several && variable.empty() && request.askWhenSeveral) {
    std::vector<FieldEntry> entries;
    const FileKind kind = reading == Reading::kNpz ? FileKind::kNpz : FileKind::kMatlab;
    // Listing makes the checks of a read: a file that cannot be listed cannot be read either.
    if (!ListFields(request.path, kind, &entries, &result.error, cancelled)) return finish(false);
    const std::vector<FieldEntry> fields = FieldsOf(entries);
    const bool remembered = !request.remembered.empty() &&
                            std::any_of(fields.begin(), fields.end(), [&](const FieldEntry& e) {
                              return e.name == request.remembered;
                            });
    if (remembered) {
      variable = request.remembered;
    } else if (fields.size() > 1) {
      result.choices = fields;
      result.status = OpenResult::Status::kChoose;
      return result;
    }
  }
  if (several && request.askWhenSeveral) result.chosen = variable;
  result.field = std::make_unique<LoadedField>();
  result.error.clear();
  return finish(ReadAs(reading, request, variable, result.field.get(), &result.error, cancelled));
}

bool IsFieldFileName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".apm" || ext == ".npy" || ext == ".npz" || ext == ".mat";
}

bool IsTableName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".re" || ext == ".im";
}

bool ReadFieldFile(const std::string& path, const std::string& variable, LoadedField* out,
                   std::string* error) {
  OpenRequest request;
  request.path = path;
  request.variable = variable;
  OpenResult result = ReadForOpen(request);
  if (result.status != OpenResult::Status::kLoaded) {
    if (error) *error = result.error;
    return false;
  }
  *out = *result.field;
  return true;
}

}  // namespace orvanel
