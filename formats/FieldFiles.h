#pragma once
// Opening a file as the window, the batch renderer and the Python module do. The file's first
// bytes decide how it is read (formats/FileKind.h); its name decides only where they tell nothing.
// A file that holds several fields is read as the one the user names, the one chosen for it
// before, or (in the window) the one the user picks from a list.
//
// The read fills a LoadedField and touches no viewer, so it may run on any thread; the viewer
// commits what it gives (Viewer::FinishOpen) on its own.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/FieldList.h"
#include "model/LoadedField.h"
#include "model/Viewport.h"
#include "platform/ChildProcessRead.h"

namespace orvanel {

// What a file with no known signature and no field extension is read as: a map (the window's
// Open, as it always was) or the real-part table of a Re/Im pair (orvanel-render's INPUT).
enum class UnknownContent { kMap, kTables };

enum class Reading { kMap, kNpy, kNpz, kMat, kHdf5, kTables, kTiff, kPng };

// How the file at path is read: a NumPy, zip, MATLAB, HDF5, TIFF or PNG signature reads it as
// such, whatever its name; another picture, a document or a gzip file is refused by name;
// otherwise a .re or .im name opens the pair of tables, .npy, .npz, .mat, .h5, .hdf5, .nxs, .tif,
// .tiff and .png their readers (which then say why the file is none), .apm a map, and any other
// name what unknown says.
Result<Reading> ReadingFor(const std::string& path, UnknownContent unknown);

struct OpenRequest {
  std::string path;
  UnknownContent unknown = UnknownContent::kMap;
  bool tablesOnly = false;  // File, Open Re, Im: the pair of tables, whatever the file holds
  bool mathcad = false;     // the Mathcad compatibility mode, for tables
  std::string variable;     // the field the user named (--var): read it, whatever else is there
  std::uint64_t frame = 0;  // the frame of a stack (a 3-D array, the pages of a TIFF) to read
  std::string remembered;   // the field chosen for this file before, read when it is still there
  bool askWhenSeveral = false;  // a file of several fields asks which (Outcome::kChoose)
  std::string shownName;        // the caption's name for the field, when not the path
  // The grid, region, fit and reduction to read the field for (the Re/Im tables are always read
  // as they are, onto the classic grid).
  Viewport viewport;
};

struct OpenResult {
  enum class Outcome { kLoaded, kRefused, kChoose, kCancelled };
  Outcome outcome = Outcome::kRefused;
  std::unique_ptr<LoadedField> field;  // kLoaded
  Status failure;                      // kRefused: why
  std::vector<FieldEntry> choices;     // kChoose: the fields of the file, in its order
  std::string chosen;                  // kLoaded from a file of several fields: the one read
};

// Reads the file as the request says. With askWhenSeveral, an .npz, MATLAB or HDF5 file is listed
// first: a field remembered for it is read again, and a file of more than one field without
// such a choice gives kChoose and its fields; the caller asks the user and reads again with
// variable set. cancelled is asked during long reads; a read it stops gives kCancelled.
OpenResult ReadForOpen(const OpenRequest& request, const CancelCheck& cancelled = {});

// One amplitude scale M for every frame of a stack: the largest of the frames' own, each the
// largest magnitude of the samples that the request's viewport shows of it (so that the frame
// that holds it looks as it does alone, and a dimmer one dimmer by the ratio of their peaks).
struct StackScale {
  // What the scale holds for: the file, its size and modification time, the field and the
  // viewport (StackScaleKey).
  std::string key;
  double scale = 0.0;
  std::uint64_t frames = 0;  // 0: the file holds one field, whose own M scale is
};
// Called after each frame read: frames done, of frames.
using StackProgress = std::function<void(std::uint64_t done, std::uint64_t frames)>;
// Reads every frame of the stack that request reads (its frame aside), one at a time, so that a
// stack of any size costs the memory of one frame. A refusal of any frame refuses the whole;
// cancelled is asked during each read and between them.
Result<StackScale> MeasureStackScale(const OpenRequest& request, const StackProgress& progress = {},
                                     const CancelCheck& cancelled = {});
// The key of the scale of the stack that request reads, as the file is now ("" when it cannot be
// looked at): a file that has changed since has another.
std::string StackScaleKey(const OpenRequest& request);

// The entries of a list that are fields.
std::vector<FieldEntry> FieldsOf(const std::vector<FieldEntry>& entries);

// True for the name of a Re/Im table (.re or .im, any letter case).
bool IsTableName(const std::string& path);
// True for the names of the field files (.apm, .npy, .npz, .mat, .h5, .hdf5, .nxs, .tif, .tiff,
// .png, any letter case).
bool IsFieldFileName(const std::string& path);
// A field file by its content or, where that tells nothing, its name (see ReadingFor): variable
// names the array of an .npz, .mat or HDF5 file, "" for the first field; an unknown file is a map.
Status ReadFieldFile(const std::string& path, const std::string& variable, LoadedField* out);

}  // namespace orvanel
