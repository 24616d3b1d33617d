/*
 * Reads one field, or lists the datasets, of an HDF5 file through the library table that Hdf5()
 * gives. In the parent, CheckHdf5 opens the file, checks its signature and superblock with
 * Hdf5CutShort, and loads the library. The HDF5 calls then run in a child process, with a time
 * limit that grows with the file's size. There, WalkFile visits the groups depth-first by name,
 * Describe and KindOf classify each dataset, and ReadDataset reads only the samples the viewport
 * shows, converted to double. Every HDF5 handle is held in an Id, which closes it when it goes out
 * of scope.
 */
#include "formats/hdf5/Hdf5File.h"

#include <hdf5.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "formats/FieldReadInChild.h"
#include "formats/Printable.h"
#include "model/SampleConversion.h"
#include "platform/libraries/Hdf5Library.h"

namespace orvanel {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1A, '\n'};
// The time a file may take in its child process: a small file reads in well under a second, and
// only the shown samples are read, which leaves a large file at least 17 MiB/s.
constexpr std::int64_t kChildSeconds = 10;
// The limit is 10 s plus 60 s per whole GiB: a 2.5 GiB file has Size() >> 30 = 2, so it gets 10 +
// 60 * 2 = 130 s.
constexpr std::int64_t kChildSecondsPerGiB = 60;
// Groups nested deeper than this (a group linked into itself never ends) are not walked, and a
// walk stops after this many datasets.
constexpr int kMaxDepth = 32;
constexpr std::size_t kMaxEntries = 100000;
// A refusal lists at most this many datasets.
constexpr std::size_t kListedInMessage = 12;

// H5F_ACC_RDONLY's value: the macro calls H5check_version and H5open, which are not linked.
constexpr unsigned kReadOnly = 0x0000u;

// Hdf5() is dereferenced here without a check, so callers must first have seen it succeed, as
// CheckHdf5 does.
const Hdf5Library& Lib() { return **Hdf5(); }

// An HDF5 identifier closed with its own function when it goes.
class Id {
 public:
  // A negative id, from a failed open, is never closed. Copying is deleted so that each identifier
  // is closed once.
  Id(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
  ~Id() {
    if (id_ >= 0) close_(id_);
  }
  Id(const Id&) = delete;
  Id& operator=(const Id&) = delete;
  hid_t get() const { return id_; }
  bool ok() const { return id_ >= 0; }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

// What a dataset's element type is to Orvanel.
struct ElementKind {
  std::string name;  // "float32", "complex128", "int16", "string", ...
  // True for a type that Orvanel converts to double and displays.
  bool shown = false;
  bool complex = false;
  std::string realMember, imagMember;  // the compound's member names, for a complex type
};

// The library allocates the name; it is copied and then freed with H5free_memory. A null name
// gives "", which fails the r/i match in KindOf.
std::string MemberName(hid_t type, unsigned k) {
  char* name = Lib().H5Tget_member_name(type, k);
  if (name == nullptr) return {};
  std::string text = name;
  Lib().H5free_memory(name);
  return text;
}

// Names the type by its class and byte size: a 4-byte float is "float32", an unsigned 2-byte
// integer "uint16". Floats of 2, 4 or 8 bytes and integers of 1 to 8 bytes are shown. Strings,
// enums and the other classes are named but not shown.
ElementKind KindOf(hid_t type) {
  const Hdf5Library& lib = Lib();
  const std::size_t size = lib.H5Tget_size(type);
  ElementKind kind;
  switch (lib.H5Tget_class(type)) {
    case H5T_FLOAT:
      kind.name = "float" + std::to_string(8 * size);
      kind.shown = size == 2 || size == 4 || size == 8;
      return kind;
    case H5T_INTEGER:
      kind.name = std::string(lib.H5Tget_sign(type) == H5T_SGN_NONE ? "uint" : "int") +
                  std::to_string(8 * size);
      kind.shown = size >= 1 && size <= 8;
      return kind;
    case H5T_COMPOUND: {
      kind.name = "compound";
      // A compound counts as complex only with exactly two float members of equal size, 4 or 8
      // bytes, named r and i or real and imag. Two 8-byte parts give "complex128".
      if (lib.H5Tget_nmembers(type) != 2) return kind;
      const std::string first = MemberName(type, 0), second = MemberName(type, 1);
      if (!((first == "r" && second == "i") || (first == "real" && second == "imag"))) return kind;
      const Id a(lib.H5Tget_member_type(type, 0), lib.H5Tclose);
      const Id b(lib.H5Tget_member_type(type, 1), lib.H5Tclose);
      if (!a.ok() || !b.ok() || lib.H5Tget_class(a.get()) != H5T_FLOAT ||
          lib.H5Tget_class(b.get()) != H5T_FLOAT)
        return kind;
      const std::size_t part = lib.H5Tget_size(a.get());
      if (part != lib.H5Tget_size(b.get()) || (part != 4 && part != 8)) return kind;
      kind.name = "complex" + std::to_string(16 * part);
      kind.shown = kind.complex = true;
      kind.realMember = first;
      kind.imagMember = second;
      return kind;
    }
    case H5T_STRING:
      kind.name = "string";
      return kind;
    case H5T_ENUM:
      kind.name = "enum";
      return kind;
    case H5T_ARRAY:
      kind.name = "array";
      return kind;
    case H5T_VLEN:
      kind.name = "vlen";
      return kind;
    case H5T_REFERENCE:
      kind.name = "reference";
      return kind;
    default:
      kind.name = "opaque";
      return kind;
  }
}

struct DatasetInfo {
  FieldEntry entry;
  ElementKind kind;
};

// The dataset's path, shape and type; isField as a field of the walk (2-D, shown type, at least
// 2 x 2).
bool Describe(hid_t dataset, const std::string& path, DatasetInfo* info) {
  const Hdf5Library& lib = Lib();
  const Id space(lib.H5Dget_space(dataset), lib.H5Sclose);
  const Id type(lib.H5Dget_type(dataset), lib.H5Tclose);
  if (!space.ok() || !type.ok()) return false;
  // A rank outside 0..H5S_MAX_RANK means the space could not be read. A scalar has rank 0 and
  // empty dims.
  const int rank = lib.H5Sget_simple_extent_ndims(space.get());
  if (rank < 0 || rank > H5S_MAX_RANK) return false;
  hsize_t dims[H5S_MAX_RANK] = {};
  if (rank > 0 && lib.H5Sget_simple_extent_dims(space.get(), dims, nullptr) != rank) return false;
  info->entry.name = path;
  info->entry.dims.assign(dims, dims + rank);
  info->kind = KindOf(type.get());
  info->entry.type = info->kind.name;
  info->entry.isStack = info->kind.shown && IsStackSize(info->entry.dims, false);
  // isField also holds for every shown stack, so a walk that finds no plain 2-D field can still
  // pick a stack.
  info->entry.isField = info->entry.isStack || (info->kind.shown && IsFieldSize(info->entry.dims));
  return true;
}

// "/beam: complex64 300 x 400", a scalar's shape as "scalar".
std::string Described(const FieldEntry& e) {
  const std::string size = SizeText(e.dims);
  return Printable(e.name) + ": " + e.type + " " + (size.empty() ? "scalar" : size);
}

// Why the dataset is no field Orvanel shows, or "" when it is one. A dataset the user names may
// be thinner than a field.
std::string Unusable(const DatasetInfo& info, bool named, std::uint64_t frame) {
  // The checks run in order: type, rank, frame, emptiness, size. For a stack of 5 frames, frame 5
  // is refused. The 2 x 2 minimum applies only to a dataset the walk found, so a named 1 x 3
  // dataset passes.
  if (!named && info.entry.isStack) named = true;  // a stack the walk picked, checked as one
  std::vector<std::uint64_t> dims = info.entry.dims;
  if (!info.kind.shown)
    return "the dataset holds " + info.kind.name +
           " values; Orvanel shows floating-point, integer and complex (r, i) datasets";
  // A 3-D dataset counts as a stack only when it was named or picked; otherwise its rank is
  // refused.
  const bool stack = named && dims.size() == 3;
  if (dims.size() != 2 && !stack)
    return "the dataset is " + std::to_string(dims.size()) + "-D (" + SizeText(dims) +
           "); Orvanel shows 2-D datasets and 3-D stacks of them";
  if (stack && frame >= dims[0])
    return "the stack holds " + std::to_string(dims[0]) + " frames; there is no frame " +
           std::to_string(frame);
  if (!stack && frame != 0)
    return "the dataset is one field, not a stack of frames; there is no frame " +
           std::to_string(frame);
  // With the frame axis removed, dims holds the rows and columns of one frame.
  if (stack) dims.erase(dims.begin());
  if (dims[0] == 0 || dims[1] == 0)
    return "the dataset is " + SizeText(info.entry.dims) + ", which holds no samples";
  if (!named && !IsFieldSize(dims))
    return "the dataset is " + SizeText(dims) + ", less than 2 x 2 samples";
  return {};
}

// A depth-first walk of the groups in name order, hard links only (a soft or external link leads
// to what is walked elsewhere, or out of the file).
struct Walk {
  std::vector<DatasetInfo>* found;
  std::string prefix;
  int depth = 0;
  bool stopAtField = false;
};

// H5Literate calls this for each link, and a positive return stops the whole iteration. That is
// why a nested group's positive result is passed up, while a negative one is dropped so the walk
// goes on. A group at kMaxDepth is not entered. Every readable dataset is recorded, field or not.
herr_t Visit(hid_t group, const char* name, const H5L_info_t* link, void* data) {
  auto* walk = static_cast<Walk*>(data);
  if (link == nullptr || link->type != H5L_TYPE_HARD) return 0;
  const Hdf5Library& lib = Lib();
  const std::string path = walk->prefix + "/" + name;
  const Id object(lib.H5Oopen(group, name, H5P_DEFAULT), lib.H5Oclose);
  if (!object.ok()) return 0;
  const H5I_type_t type = lib.H5Iget_type(object.get());
  if (type == H5I_GROUP && walk->depth < kMaxDepth) {
    Walk inner{walk->found, path, walk->depth + 1, walk->stopAtField};
    const herr_t stopped =
        lib.H5Literate(object.get(), H5_INDEX_NAME, H5_ITER_INC, nullptr, Visit, &inner);
    return stopped > 0 ? stopped : 0;
  }
  if (type != H5I_DATASET) return 0;
  DatasetInfo info;
  if (!Describe(object.get(), path, &info)) return 0;
  const bool field = info.entry.isField && !info.entry.isStack;
  walk->found->push_back(std::move(info));
  // With stopAtField, the walk ends at the first plain 2-D field, which is therefore the last
  // entry recorded. Every walk also ends at kMaxEntries datasets.
  return (walk->stopAtField && field) || walk->found->size() >= kMaxEntries ? 1 : 0;
}

std::vector<DatasetInfo> WalkFile(hid_t file, bool stopAtField) {
  std::vector<DatasetInfo> found;
  Walk walk{&found, "", 0, stopAtField};
  // The iteration's result is ignored: whatever was recorded before a stop or an error is the
  // answer.
  Lib().H5Literate(file, H5_INDEX_NAME, H5_ITER_INC, nullptr, Visit, &walk);
  return found;
}

// With 20 datasets, the first 12 are described, followed by " and 8 more".
std::string Listing(const std::vector<DatasetInfo>& found) {
  if (found.empty()) return "it holds no datasets";
  std::string text = "it holds ";
  for (std::size_t k = 0; k < found.size() && k < kListedInMessage; ++k)
    text += (k ? ", " : "") + Described(found[k].entry);
  if (found.size() > kListedInMessage)
    text += " and " + std::to_string(found.size() - kListedInMessage) + " more";
  return text;
}

Status ReadDataset(hid_t dataset, const DatasetInfo& info, std::uint64_t frame,
                   const Viewport& viewport, const std::string& sourceName, LoadedField* out) {
  const Hdf5Library& lib = Lib();
  const std::size_t rank = info.entry.dims.size();  // 2, or 3 for a stack
  // The last two axes are rows and columns, both for a 2-D field and for a stack, whose first axis
  // is the frame.
  const std::uint64_t rows = info.entry.dims[rank - 2], cols = info.entry.dims[rank - 1];
  if (std::string why = CheckViewport(viewport, rows, cols); !why.empty())
    return Refuse(sourceName, why);
  const DisplayPicking picking = PickDisplay(rows, cols, viewport);
  const int shownRows = picking.ShownRows(), shownCols = picking.ShownCols();
  const std::size_t count = std::size_t(shownRows) * std::size_t(shownCols);
  // One selection of every shown sample: HDF5 reads each chunk that holds some of them once.
  std::vector<hsize_t> points(rank * count);
  for (int y = 0; y < shownRows; ++y)
    for (int x = 0; x < shownCols; ++x) {
      hsize_t* point =
          points.data() + rank * (std::size_t(y) * std::size_t(shownCols) + std::size_t(x));
      // Each point holds rank coordinates, frame first in a stack: row 7, column 9 of frame 2
      // gives {2, 7, 9}.
      if (rank == 3) *point++ = frame;
      point[0] = picking.rowIndex[std::size_t(y)];
      point[1] = picking.colIndex[std::size_t(x)];
    }
  const Id fileSpace(lib.H5Dget_space(dataset), lib.H5Sclose);
  const hsize_t memoryDims[1] = {count};
  // The memory side is one flat run of count elements, filled in the order of the points, row by
  // row.
  const Id memorySpace(lib.H5Screate_simple(1, memoryDims, nullptr), lib.H5Sclose);
  if (!fileSpace.ok() || !memorySpace.ok() ||
      lib.H5Sselect_elements(fileSpace.get(), H5S_SELECT_SET, count, points.data()) < 0)
    return Refuse(sourceName, "HDF5 could not select the shown samples");

  const hid_t nativeDouble = *lib.H5T_NATIVE_DOUBLE_g;
  // A complex value takes two doubles, real then imaginary, at offsets 0 and sizeof(double) in the
  // compound built below.
  std::vector<double> values(info.kind.complex ? 2 * count : count);
  herr_t read;
  if (info.kind.complex) {
    // HDF5 converts a compound member by member, matched by name.
    const Id pair(lib.H5Tcreate(H5T_COMPOUND, 2 * sizeof(double)), lib.H5Tclose);
    // The members carry the file's own names, so each converts into the native double at its place
    // whatever the file's member order.
    if (!pair.ok() ||
        lib.H5Tinsert(pair.get(), info.kind.realMember.c_str(), 0, nativeDouble) < 0 ||
        lib.H5Tinsert(pair.get(), info.kind.imagMember.c_str(), sizeof(double), nativeDouble) < 0)
      return Refuse(sourceName, "HDF5 could not make the complex type");
    read = lib.H5Dread(dataset, pair.get(), memorySpace.get(), fileSpace.get(), H5P_DEFAULT,
                       values.data());
  } else {
    read = lib.H5Dread(dataset, nativeDouble, memorySpace.get(), fileSpace.get(), H5P_DEFAULT,
                       values.data());
  }
  if (read < 0) return Refuse(sourceName, "HDF5 could not read the shown samples: it is damaged");

  // The grid is indexed [column][row], while values runs row by row.
  auto z = std::make_unique<ComplexGrid>(shownCols, shownRows);
  for (int y = 0; y < shownRows; ++y)
    for (int x = 0; x < shownCols; ++x) {
      const std::size_t k = std::size_t(y) * std::size_t(shownCols) + std::size_t(x);
      (*z)[std::size_t(x)][std::size_t(y)] =
          info.kind.complex ? std::complex<double>(values[2 * k], values[2 * k + 1])
                            : std::complex<double>(values[k], 0.0);
    }
  if (Status filled = FillFromComplex(*z, picking, sourceName, out); !filled) return filled;
  // stackFrames is 0 for a single field and the frame count for a stack.
  out->stackFrames = rank == 3 ? info.entry.dims[0] : 0;
  return {};
}

Result<std::unique_ptr<Id>> OpenHdf5(const std::string& path) {
  const Hdf5Library& lib = Lib();
  auto file = std::make_unique<Id>(lib.H5Fopen(path.c_str(), kReadOnly, H5P_DEFAULT), lib.H5Fclose);
  if (!file->ok()) return Refuse(path, "HDF5 cannot open it: it is damaged, or no HDF5 file");
  return file;
}

Status ReadWithHdf5(const std::string& path, const std::string& dataset, std::uint64_t frame,
                    const Viewport& viewport, LoadedField* out) {
  Result<std::unique_ptr<Id>> file = OpenHdf5(path);
  if (!file) return file.Failure();
  const Hdf5Library& lib = Lib();
  // A dataset's read said of the file: "x.h5: /beam: the sample at row 3, column 4 is NaN".
  auto said = [&](const Status& read) { return read ? read : Refuse(path, read.Message()); };

  if (!dataset.empty()) {
    // A name without a leading slash is taken from the root: "beam" opens "/beam".
    const std::string name = dataset.front() == '/' ? dataset : "/" + dataset;
    const Id opened(lib.H5Dopen2((*file)->get(), name.c_str(), H5P_DEFAULT), lib.H5Dclose);
    DatasetInfo info;
    // The refusal lists the file's datasets, found by a full walk without stopping, so the caller
    // can see which names exist.
    if (!opened.ok() || !Describe(opened.get(), name, &info))
      return Refuse(path, "no dataset named '" + Printable(name) + "' (" +
                              Listing(WalkFile((*file)->get(), false)) + ")");
    const std::string unusable = Unusable(info, true, frame);
    if (!unusable.empty()) return Refuse(path, Printable(name) + ": " + unusable);
    return said(ReadDataset(opened.get(), info, frame, viewport, Printable(name), out));
  }

  // The first 2-D field, else the first stack.
  const std::vector<DatasetInfo> found = WalkFile((*file)->get(), true);
  // Unless the last entry is a plain 2-D field, the walk ran out of datasets or hit kMaxEntries
  // without one, and the first stack found is read instead.
  if (found.empty() || !found.back().entry.isField || found.back().entry.isStack) {
    const auto stack = std::find_if(found.begin(), found.end(),
                                    [](const DatasetInfo& d) { return d.entry.isStack; });
    if (stack != found.end()) {
      const std::string unusable = Unusable(*stack, false, frame);
      if (!unusable.empty()) return Refuse(path, Printable(stack->entry.name) + ": " + unusable);
      const Id opened(lib.H5Dopen2((*file)->get(), stack->entry.name.c_str(), H5P_DEFAULT),
                      lib.H5Dclose);
      if (!opened.ok()) return Refuse(path, "HDF5 could not open " + Printable(stack->entry.name));
      return said(
          ReadDataset(opened.get(), *stack, frame, viewport, Printable(stack->entry.name), out));
    }
  }
  // From here on, the last entry is a plain field, or there is no stack and an empty walk or a
  // non-field last entry means the file holds no field.
  if (found.empty() || !found.back().entry.isField)
    return Refuse(
        path,
        "holds no field, no 2-D numeric dataset of at least 2 x 2 samples (" + Listing(found) + ")",
        Status::Wording::kFileThenReason);
  const DatasetInfo& first = found.back();
  // A plain field has no frames, so any frame other than 0 gets Unusable's wording for it.
  if (frame != 0)
    return Refuse(path, Printable(first.entry.name) + ": " + Unusable(first, false, frame));
  const Id opened(lib.H5Dopen2((*file)->get(), first.entry.name.c_str(), H5P_DEFAULT),
                  lib.H5Dclose);
  if (!opened.ok()) return Refuse(path, "HDF5 could not open " + Printable(first.entry.name));
  return said(ReadDataset(opened.get(), first, 0, viewport, Printable(first.entry.name), out));
}

// The file opened and checked, and HDF5 loaded, before anything is forked: a child of a program
// with threads must not load libraries. HDF5 opens the file by its name; the byte source refuses
// folders, named pipes and unreadable files first, and a file cut short.
Result<std::unique_ptr<FileSource>> CheckHdf5(const std::string& path) {
  Result<std::unique_ptr<FileSource>> file = FileSource::Open(path);
  if (!file) return file.Failure();
  // The signature is looked for at byte 0 and then after user blocks.
  const std::string cut = Hdf5CutShort(**file, 0, "it is no HDF5 file: it holds no HDF5 signature");
  if (!cut.empty()) return Refuse(path, cut);
  const Result<const Hdf5Library*> hdf5 = Hdf5();
  if (!hdf5) return hdf5.Failure().About(path);
  return file;
}

std::chrono::seconds ChildLimit(const FileSource& file) {
  return std::chrono::seconds(kChildSeconds +
                              kChildSecondsPerGiB * std::int64_t(file.Size() >> 30));
}

// The failure reported when the child crashes, runs out of time or gives no complete answer.
Status HdfFailed(const std::string& path) {
  return Refuse(path, "the HDF5 library failed on this file");
}

}  // namespace

Status ReadHdf5File(const std::string& path, const std::string& dataset, LoadedField* out,
                    const CancelCheck& cancelled, std::uint64_t frame, const Viewport& viewport) {
  const Result<std::unique_ptr<FileSource>> file = CheckHdf5(path);
  if (!file) return file.Failure();
  // ReadWithHdf5 runs only in the child, which works on the forked copy of the parent's memory
  // that path, dataset, frame and viewport are captured from.
  return ReadInChildProcess(
      [&](LoadedField* loaded) { return ReadWithHdf5(path, dataset, frame, viewport, loaded); },
      ChildLimit(**file), HdfFailed(path), out, cancelled);
}

Status ListHdf5File(const std::string& path, std::vector<FieldEntry>* entries,
                    const CancelCheck& cancelled) {
  const Result<std::unique_ptr<FileSource>> file = CheckHdf5(path);
  if (!file) return file.Failure();
  std::string answer;
  const ChildTask list = [&](std::string* encoded) {
    Result<std::unique_ptr<Id>> opened = OpenHdf5(path);
    if (!opened) return opened.Failure();
    std::vector<FieldEntry> found;
    for (DatasetInfo& info : WalkFile((*opened)->get(), false))
      found.push_back(std::move(info.entry));
    *encoded = EncodeFieldEntries(found);
    return Status();
  };
  if (Status listed =
          RunInChildProcess(list, ChildLimit(**file), HdfFailed(path), &answer, cancelled);
      !listed)
    return listed;
  if (!DecodeFieldEntries(answer, entries))
    return HdfFailed(path).Adding(" (it gave no complete answer)");
  return {};
}

// Finds the signature, then reads the end-of-file address from the superblock and compares it with
// the file's size. Returns "" whenever the superblock is of a kind it cannot judge.
std::string Hdf5CutShort(ByteSource& file, std::uint64_t first, const std::string& noSignature) {
  const std::uint64_t size = file.Size();
  std::uint64_t at = first;
  std::uint8_t block[64];
  // From a first below 512 the next try is 512, then 1024, 2048 and so on; a first of 0 tries 0
  // and then 512.
  for (;; at = at < 512 ? 512 : 2 * at) {
    // Requiring 8 bytes from at to the end keeps the signature read inside the file.
    if (at >= size || size - at < 8) return noSignature;
    if (file.ReadAt(at, block, 8) != 8) return "reading the file stopped early";
    if (std::equal(block, block + 8, kSignature)) break;
  }
  const std::size_t got = file.ReadAt(at, block, sizeof block);
  if (got < 16) return "the file is cut short in its HDF5 superblock";
  // Versions 0 and 1 keep the size of offsets at byte 13, with addresses from byte 24 or 28;
  // versions 2 and 3 keep it at byte 9, with addresses from byte 12.
  const int version = block[8];
  std::size_t offsetBytes, addresses;
  if (version == 0 || version == 1) {
    offsetBytes = block[13];
    addresses = version == 0 ? 24 : 28;
  } else if (version == 2 || version == 3) {
    offsetBytes = block[9];
    addresses = 12;
  } else {
    return {};  // a superblock of a later HDF5: HDF5 judges it
  }
  if (offsetBytes != 2 && offsetBytes != 4 && offsetBytes != 8) return {};
  // Base address, then (free space or superblock extension), then the end of the file.
  const std::size_t endField = addresses + 2 * offsetBytes;
  if (endField + offsetBytes > got) return "the file is cut short in its HDF5 superblock";
  std::uint64_t end = 0;
  bool undefined = true;
  // The address is little-endian. One made only of 0xFF bytes is marked undefined and is not
  // compared with the size.
  for (std::size_t i = 0; i < offsetBytes; ++i) {
    end |= std::uint64_t(block[endField + i]) << (8 * i);
    undefined = undefined && block[endField + i] == 0xFF;
  }
  if (!undefined && end > size)
    return "the file is cut short: its HDF5 data ends at byte " + std::to_string(end) +
           ", the file holds " + std::to_string(size) + " bytes";
  return {};
}

}  // namespace orvanel
