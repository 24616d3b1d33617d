/*
 * Decides how a file is read and runs the matching reader, for one read or a whole stack.
 * ReadingFor trusts the content first and the extension second. ReadForOpen may list a file of
 * several fields and return kChoose, so the caller can ask and call again with a variable; ReadAs
 * then dispatches to the readers. MeasureStackScale calls ReadForOpen once per frame, keeping only
 * the largest shown peak, and StackScaleKey ties that result to the file's size, modification
 * time, field and viewport.
 */
#include "formats/FieldFiles.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "formats/FileKind.h"
#include "formats/hdf5/Hdf5File.h"
#include "formats/map/MapFile.h"
#include "formats/matlab/MatFile.h"
#include "formats/numpy/NpyFile.h"
#include "formats/numpy/NpzFile.h"
#include "formats/picture/PictureFile.h"
#include "formats/tables/TablePair.h"
#include "platform/FileNames.h"

namespace orvanel {

namespace {

// The extensions of HDF5 files: h5py's, HDF5's own and NeXus's.
bool IsHdf5Name(const std::string& ext) {
  return ext == ".h5" || ext == ".hdf5" || ext == ".he5" || ext == ".nxs";
}

}  // namespace

// The signature wins over the name: a PNG named x.npy reads as PNG. Only kUnknown falls through to
// the names; any other known kind without a reader here goes to RefuseUnlessAField.
Result<Reading> ReadingFor(const std::string& path, UnknownContent unknown) {
  const FileKind kind = SniffFile(path);
  switch (kind) {
    case FileKind::kNpy:
      return Reading::kNpy;
    case FileKind::kNpz:
      return Reading::kNpz;
    case FileKind::kMatlab:
      return Reading::kMat;
    case FileKind::kHdf5:
      return Reading::kHdf5;
    case FileKind::kTiff:
      return Reading::kTiff;
    case FileKind::kPng:
      return Reading::kPng;
    case FileKind::kUnknown:
      break;
    default:
      return RefuseUnlessAField(path, kind);
  }
  // With no signature and no known extension, unknown decides: under kMap, "data.txt" opens as a
  // map.
  if (IsTableName(path)) return Reading::kTables;
  const std::string ext = LowerExtension(path);
  if (ext == ".npy") return Reading::kNpy;
  if (ext == ".npz") return Reading::kNpz;
  if (ext == ".mat") return Reading::kMat;
  if (IsHdf5Name(ext)) return Reading::kHdf5;
  if (ext == ".tif" || ext == ".tiff") return Reading::kTiff;
  if (ext == ".png") return Reading::kPng;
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

Status ReadAs(Reading reading, const OpenRequest& request, const std::string& variable,
              LoadedField* out, const CancelCheck& cancelled) {
  const std::string& path = request.path;
  // Only these readers take a frame. Any other reading with a nonzero frame is refused before the
  // file is opened, e.g. frame 3 of a .png.
  const bool stacks = reading == Reading::kNpy || reading == Reading::kNpz ||
                      reading == Reading::kMat || reading == Reading::kHdf5 ||
                      reading == Reading::kTiff;
  if (request.frame != 0 && !stacks)
    return Refuse(path, "the file holds one field, not a stack of frames; there is no frame " +
                            std::to_string(request.frame));
  switch (reading) {
    case Reading::kMap:
      return ReadMapFile(path, out, request.viewport);
    case Reading::kNpy:
      return ReadNpyFile(path, out, request.viewport, request.frame);
    case Reading::kNpz:
      return ReadNpzFile(path, variable, out, cancelled, request.viewport, request.frame);
    case Reading::kMat:
      return ReadMatFile(path, variable, out, cancelled, request.viewport, request.frame);
    case Reading::kTables:
      return ReadTablePair(path, request.mathcad, out);
    case Reading::kHdf5:
      return ReadHdf5File(path, variable, out, cancelled, request.frame, request.viewport);
    case Reading::kTiff:
      return ReadTiffFile(path, out, request.frame, request.viewport);
    case Reading::kPng:
      return ReadPngFile(path, out, request.viewport);
  }
  return Refuse(path, "no reader for this kind of file");
}

}  // namespace

OpenResult ReadForOpen(const OpenRequest& request, const CancelCheck& cancelled) {
  using Outcome = OpenResult::Outcome;
  OpenResult result;
  // On failure, cancelled tells a stopped read from a refusal, and the partly filled field is
  // dropped. A refused or cancelled result therefore never carries a field.
  auto finish = [&](Status done) {
    if (done) {
      result.outcome = Outcome::kLoaded;
    } else {
      result.outcome = cancelled && cancelled() ? Outcome::kCancelled : Outcome::kRefused;
      result.failure = std::move(done);
      result.field.reset();
    }
    return std::move(result);
  };
  // tablesOnly skips sniffing, so the Re/Im pair is read whatever the bytes are.
  const Result<Reading> readingFor = request.tablesOnly ? Result<Reading>(Reading::kTables)
                                                        : ReadingFor(request.path, request.unknown);
  if (!readingFor) return finish(readingFor.Failure());
  const Reading reading = *readingFor;

  std::string variable = request.variable;
  const bool several =
      reading == Reading::kNpz || reading == Reading::kMat || reading == Reading::kHdf5;
  // The list is made only when no variable was named and the caller can ask; a named variable goes
  // straight to the reader.
  if (several && variable.empty() && request.askWhenSeveral) {
    std::vector<FieldEntry> entries;
    const FileKind kind = reading == Reading::kNpz   ? FileKind::kNpz
                          : reading == Reading::kMat ? FileKind::kMatlab
                                                     : FileKind::kHdf5;
    // Listing makes the checks of a read: a file that cannot be listed cannot be read either.
    if (Status listed = ListFields(request.path, kind, &entries, cancelled); !listed)
      return finish(listed);
    const std::vector<FieldEntry> fields = FieldsOf(entries);
    // A remembered name counts only while it is still among the file's fields; a stale one falls
    // through to asking.
    const bool remembered = !request.remembered.empty() &&
                            std::any_of(fields.begin(), fields.end(), [&](const FieldEntry& e) {
                              return e.name == request.remembered;
                            });
    if (remembered) {
      variable = request.remembered;
    } else if (fields.size() > 1) {
      result.choices = fields;
      result.outcome = Outcome::kChoose;
      return result;
    }
  }
  // chosen is set only on the asking path, and is empty when the file's single field was read
  // without a name.
  if (several && request.askWhenSeveral) result.chosen = variable;
  result.field = std::make_unique<LoadedField>();
  return finish(ReadAs(reading, request, variable, result.field.get(), cancelled));
}

std::string StackScaleKey(const OpenRequest& request) {
  std::error_code error;
  // A file that cannot be looked at yields an empty key. Otherwise each part follows a NUL
  // separator after the path, and the modification time enters as its raw tick count.
  const std::uintmax_t size = std::filesystem::file_size(request.path, error);
  if (error) return {};
  const auto modified = std::filesystem::last_write_time(request.path, error);
  if (error) return {};
  const Viewport& v = request.viewport;
  std::string key = request.path;
  for (const std::string& part :
       {request.variable, std::to_string(size), std::to_string(modified.time_since_epoch().count()),
        std::to_string(v.gridWidth) + "x" + std::to_string(v.gridHeight),
        std::to_string(v.region.x) + "," + std::to_string(v.region.y) + "," +
            std::to_string(v.region.width) + "," + std::to_string(v.region.height),
        std::string(FitName(v.fit)), std::string(ReduceName(v.reduce))})
    key += '\0' + part;
  return key;
}

Result<StackScale> MeasureStackScale(const OpenRequest& request, const StackProgress& progress,
                                     const CancelCheck& cancelled) {
  StackScale measured;
  // Taken before the first read: a file that changes during the pass keeps none of it.
  measured.key = StackScaleKey(request);
  OpenRequest frameRequest = request;
  // Each frame reads request.variable directly, without listing the file.
  frameRequest.askWhenSeveral = false;
  frameRequest.viewport.amplitudeScale = 0.0;
  // frames starts at 1 so that frame 0 is read; then it becomes the stack's frame count, or stays
  // 1 when stackFrames is 0. E.g. stackFrames 5 reads frames 0 to 4.
  std::uint64_t frames = 1;
  for (std::uint64_t k = 0; k < frames; ++k) {
    if (cancelled && cancelled()) return Refuse(request.path, "cancelled");
    frameRequest.frame = k;
    const OpenResult read = ReadForOpen(frameRequest, cancelled);
    if (read.outcome != OpenResult::Outcome::kLoaded) {
      // A refusal after frame 0 names its frame, e.g. " (frame 3)". A refusal at frame 0 passes
      // unchanged, and any other outcome becomes "cancelled".
      if (read.outcome == OpenResult::Outcome::kRefused && k > 0)
        return read.failure.Adding(" (frame " + std::to_string(k) + ")");
      return read.outcome == OpenResult::Outcome::kRefused ? read.failure
                                                           : Refuse(request.path, "cancelled");
    }
    if (k == 0) {
      measured.frames = read.field->stackFrames;
      frames = std::max<std::uint64_t>(measured.frames, 1);
    }
    measured.scale = std::max(measured.scale, read.field->shownPeak);
    if (progress) progress(k + 1, frames);
  }
  return measured;
}

bool IsFieldFileName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".apm" || ext == ".npy" || ext == ".npz" || ext == ".mat" || IsHdf5Name(ext) ||
         ext == ".tif" || ext == ".tiff" || ext == ".png";
}

bool IsTableName(const std::string& path) {
  const std::string ext = LowerExtension(path);
  return ext == ".re" || ext == ".im";
}

// A default request reads an unknown file as a map, at frame 0, with the default viewport and no
// asking. *out is assigned only on success.
Status ReadFieldFile(const std::string& path, const std::string& variable, LoadedField* out) {
  OpenRequest request;
  request.path = path;
  request.variable = variable;
  OpenResult result = ReadForOpen(request);
  if (result.outcome != OpenResult::Outcome::kLoaded) return result.failure;
  *out = *result.field;
  return {};
}

}  // namespace orvanel
