#include "formats/matlab/MatFile.h"

#include <matio.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <vector>

#include "formats/ByteSource.h"
#include "formats/FieldReadInChild.h"
#include "formats/Printable.h"
#include "formats/matlab/MatStructure.h"
#include "model/SampleConversion.h"
#include "platform/libraries/MatioLibrary.h"

namespace orvanel {

namespace {

// One read takes at most this many bytes of a variable. A compressed variable is inflated from
// its start at every read, so it is read in fewer, larger blocks.
constexpr std::uint64_t kBlockBudget = std::uint64_t(1) << 20;
constexpr std::uint64_t kCompressedBlockBudget = std::uint64_t(32) << 20;
// The time a v7.3 file may take in its child process: a small file reads in well under a second.
constexpr std::int64_t kChildSeconds = 10;
constexpr std::int64_t kChildSecondsPerGiB = 60;

bool Refuse(std::string* error, const std::string& sourceName, const std::string& problem) {
  if (error) *error = sourceName + ": " + problem;
  return false;
}

struct MatCloser {
  void operator()(mat_t* mat) const { Matio(nullptr)->Mat_Close(mat); }
};
struct VarFreer {
  void operator()(matvar_t* var) const { Matio(nullptr)->Mat_VarFree(var); }
};
using MatHandle = std::unique_ptr<mat_t, MatCloser>;
using VarHandle = std::unique_ptr<matvar_t, VarFreer>;

const char* ClassName(const matvar_t& var) {
  if (var.isLogical) return "logical";
  switch (var.class_type) {
    case MAT_C_EMPTY:
      return "empty";
    case MAT_C_CELL:
      return "cell";
    case MAT_C_STRUCT:
      return "struct";
    case MAT_C_OBJECT:
      return "object";
    case MAT_C_CHAR:
      return "char";
    case MAT_C_SPARSE:
      return "sparse";
    case MAT_C_DOUBLE:
      return "double";
    case MAT_C_SINGLE:
      return "single";
    case MAT_C_INT8:
      return "int8";
    case MAT_C_UINT8:
      return "uint8";
    case MAT_C_INT16:
      return "int16";
    case MAT_C_UINT16:
      return "uint16";
    case MAT_C_INT32:
      return "int32";
    case MAT_C_UINT32:
      return "uint32";
    case MAT_C_INT64:
      return "int64";
    case MAT_C_UINT64:
      return "uint64";
    case MAT_C_FUNCTION:
      return "function";
    case MAT_C_OPAQUE:
      return "opaque";
  }
  return "unknown";
}

std::vector<std::uint64_t> Dims(const matvar_t& var) {
  std::vector<std::uint64_t> dims;
  for (int i = 0; i < var.rank; ++i) dims.push_back(var.dims != nullptr ? var.dims[i] : 0);
  return dims;
}

std::string SizeText(const matvar_t& var) {
  const std::string text = orvanel::SizeText(Dims(var));
  return text.empty() ? "0 x 0" : text;
}

std::string VariableName(const matvar_t& var) {
  return var.name != nullptr ? Printable(var.name) : "?";
}

std::string TypeText(const matvar_t& var) {
  return std::string(var.isComplex ? "complex " : "") + ClassName(var);
}

// "n: complex double 2 x 3 x 4"
std::string Describe(const matvar_t& var) {
  return VariableName(var) + ": " + TypeText(var) + " " + SizeText(var);
}

// Why the variable is no field Orvanel shows, or empty when it is one. A variable the user
// names may be thinner than a field.
std::string Unusable(const matvar_t& var, bool named) {
  const bool numeric =
      (var.class_type == MAT_C_DOUBLE || var.class_type == MAT_C_SINGLE) && !var.isLogical;
  if (!numeric)
    return std::string("the variable is of class ") + ClassName(var) +
           "; Orvanel shows double and single matrices";
  if (var.rank != 2 || var.dims == nullptr)
    return "the variable is " + std::to_string(var.rank) + "-D (" + SizeText(var) +
           "); Orvanel shows 2-D matrices";
  if (var.dims[0] == 0 || var.dims[1] == 0)
    return "the variable is " + SizeText(var) + ", which holds no samples";
  if (!named && (var.dims[0] < kFieldMinSide || var.dims[1] < kFieldMinSide))
    return "the variable is " + SizeText(var) + ", less than 2 x 2 samples";
  // matio addresses samples with int.
  if (var.dims[0] > std::size_t(INT_MAX) || var.dims[1] > std::size_t(INT_MAX))
    return "the variable is " + SizeText(var) + ", more than matio can address";
  return {};
}

// Consecutive picks, first..last (display indices), read as one span of the array.
struct PickRun {
  int first;
  int last;
};

// Splits the picks 0..count-1 into runs whose span of array indices is at most maxSpan.
std::vector<PickRun> Runs(const std::array<std::uint64_t, kFieldSize>& picks, int count,
                          std::uint64_t maxSpan) {
  std::vector<PickRun> runs;
  for (int first = 0; first < count;) {
    int last = first;
    while (last + 1 < count && picks[std::size_t(last + 1)] - picks[std::size_t(first)] < maxSpan)
      ++last;
    runs.push_back({first, last});
    first = last + 1;
  }
  return runs;
}

bool ReadVariable(mat_t* mat, matvar_t* var, const std::string& sourceName, LoadedField* out,
                  std::string* error) {
  const std::uint64_t rows = var->dims[0];
  const std::uint64_t cols = var->dims[1];
  const DisplayPicking picking = PickDisplay(rows, cols);
  const bool single = var->class_type == MAT_C_SINGLE;
  const bool complex = var->isComplex != 0;
  const std::uint64_t partBytes = single ? sizeof(float) : sizeof(double);
  const std::uint64_t elementBytes = partBytes * (complex ? 2 : 1);
  const std::uint64_t budget =
      (var->compression == MAT_COMPRESSION_NONE ? kBlockBudget : kCompressedBlockBudget) /
      elementBytes;

  // matio (1.5.23) reads a block of whole columns of a v4 or uncompressed v5 variable from
  // column 0 whatever its start column; such blocks are read by linear index instead, and
  // where that index would pass int, no block spans whole columns.
  const bool linearFits = rows * cols <= std::uint64_t(INT_MAX);
  const std::uint64_t maxRowSpan = linearFits || rows == 1 ? budget : std::min(budget, rows - 1);

  // Blocks of whole picked columns, each spanning a run of picked rows (usually all of them).
  const std::vector<PickRun> rowRuns =
      Runs(picking.rowIndex, picking.ShownRows(), std::max<std::uint64_t>(maxRowSpan, 1));
  auto z = std::make_unique<ComplexGrid>();
  std::vector<std::uint8_t> re, im;
  for (const PickRun& rowRun : rowRuns) {
    const std::uint64_t rowSpan = picking.rowIndex[std::size_t(rowRun.last)] -
                                  picking.rowIndex[std::size_t(rowRun.first)] + 1;
    const std::vector<PickRun> colRuns =
        Runs(picking.colIndex, picking.ShownCols(), std::max<std::uint64_t>(budget / rowSpan, 1));
    for (const PickRun& colRun : colRuns) {
      const std::uint64_t colSpan = picking.colIndex[std::size_t(colRun.last)] -
                                    picking.colIndex[std::size_t(colRun.first)] + 1;
      const std::size_t count = static_cast<std::size_t>(rowSpan * colSpan);
      re.assign(count * partBytes, 0);
      im.assign(complex ? count * partBytes : 0, 0);
      int start[2] = {static_cast<int>(picking.rowIndex[std::size_t(rowRun.first)]),
                      static_cast<int>(picking.colIndex[std::size_t(colRun.first)])};
      int stride[2] = {1, 1};
      int edge[2] = {static_cast<int>(rowSpan), static_cast<int>(colSpan)};
      mat_complex_split_t split{re.data(), im.data()};
      void* data = complex ? static_cast<void*>(&split) : static_cast<void*>(re.data());
      const int status = rowSpan == rows
                             ? Matio(nullptr)->Mat_VarReadDataLinear(
                                   mat, var, data, static_cast<int>(std::uint64_t(start[1]) * rows),
                                   1, static_cast<int>(rows * colSpan))
                             : Matio(nullptr)->Mat_VarReadData(mat, var, data, start, stride, edge);
      if (status != 0)
        return Refuse(error, sourceName,
                      "matio could not read rows " + std::to_string(start[0]) + ".." +
                          std::to_string(start[0] + edge[0] - 1) + " of columns " +
                          std::to_string(start[1]) + ".." + std::to_string(start[1] + edge[1] - 1));
      // The block comes column by column, as MATLAB stores it.
      for (int x = colRun.first; x <= colRun.last; ++x)
        for (int y = rowRun.first; y <= rowRun.last; ++y) {
          const std::size_t k = static_cast<std::size_t>(
              (picking.colIndex[std::size_t(x)] - std::uint64_t(start[1])) * rowSpan +
              (picking.rowIndex[std::size_t(y)] - std::uint64_t(start[0])));
          double real, imag = 0.0;
          if (single) {
            real = reinterpret_cast<const float*>(re.data())[k];
            if (complex) imag = reinterpret_cast<const float*>(im.data())[k];
          } else {
            real = reinterpret_cast<const double*>(re.data())[k];
            if (complex) imag = reinterpret_cast<const double*>(im.data())[k];
          }
          (*z)[std::size_t(x)][std::size_t(y)] = {real, imag};
        }
    }
  }
  return FillFromComplex(*z, picking, sourceName, out, error);
}

// The matio version number of each version.
int MatioVersion(MatVersion version) {
  switch (version) {
    case MatVersion::kV4:
      return MAT_FT_MAT4;
    case MatVersion::kV5:
      return MAT_FT_MAT5;
    case MatVersion::kV73:
      return MAT_FT_MAT73;
  }
  return 0;
}

// matio must take the file for the version that was checked, or it would read unchecked bytes.
MatHandle OpenChecked(const MatioLibrary& matio, const std::string& path, MatVersion version,
                      std::string* error) {
  MatHandle mat(matio.Mat_Open(path.c_str(), MAT_ACC_RDONLY));
  if (!mat || matio.Mat_GetVersion(mat.get()) != MatioVersion(version)) {
    Refuse(error, path, "not a MATLAB file that matio can read");
    return nullptr;
  }
  return mat;
}

// Nothing at all in a v7.3 file is HDF5 failing on it (matio then lists nothing) as often as an
// empty file.
std::string NothingIn(MatVersion version) {
  return version == MatVersion::kV73
             ? "it holds no variables that HDF5 can read: the file is damaged, or empty"
             : "it holds no variables";
}

bool ReadWithMatio(const MatioLibrary& matio, const std::string& path, const std::string& variable,
                   MatVersion version, LoadedField* out, std::string* error) {
  MatHandle mat = OpenChecked(matio, path, version, error);
  if (!mat) return false;

  if (!variable.empty()) {
    VarHandle var(matio.Mat_VarReadInfo(mat.get(), variable.c_str()));
    if (!var) {
      std::string names;
      matio.Mat_Rewind(mat.get());
      while (VarHandle next{matio.Mat_VarReadNextInfo(mat.get())})
        names += (names.empty() ? "" : ", ") + Describe(*next);
      return Refuse(error, path,
                    "no variable named '" + Printable(variable) + "' (" +
                        (names.empty() ? NothingIn(version) : "it holds " + names) + ")");
    }
    const std::string problem = Unusable(*var, true);
    if (!problem.empty()) return Refuse(error, path, Printable(variable) + ": " + problem);
    return ReadVariable(mat.get(), var.get(), path + ": " + Printable(variable), out, error);
  }

  std::string seen;
  while (VarHandle var{matio.Mat_VarReadNextInfo(mat.get())}) {
    if (Unusable(*var, false).empty())
      return ReadVariable(mat.get(), var.get(), path + ": " + VariableName(*var), out, error);
    seen += (seen.empty() ? "" : ", ") + Describe(*var);
  }
  if (error)
    *error = path +
             " holds no field, no 2-D double or single variable of at least 2 x 2 samples (" +
             (seen.empty() ? NothingIn(version) : seen) + ")";
  return false;
}

// The variables as matio lists them, in the file's order.
bool ListWithMatio(const MatioLibrary& matio, const std::string& path, MatVersion version,
                   std::vector<FieldEntry>* entries, std::string* error) {
  MatHandle mat = OpenChecked(matio, path, version, error);
  if (!mat) return false;
  entries->clear();
  while (VarHandle var{matio.Mat_VarReadNextInfo(mat.get())})
    entries->push_back({var->name != nullptr ? var->name : "", Dims(*var), TypeText(*var),
                        Unusable(*var, false).empty()});
  return true;
}

// A list crosses from the child process as length-prefixed texts.
void PutText(std::string* bytes, const std::string& text) {
  const std::uint64_t n = text.size();
  bytes->append(reinterpret_cast<const char*>(&n), sizeof n);
  bytes->append(text);
}

bool GetText(std::string_view* bytes, std::string* text) {
  std::uint64_t n = 0;
  if (bytes->size() < sizeof n) return false;
  std::memcpy(&n, bytes->data(), sizeof n);
  bytes->remove_prefix(sizeof n);
  if (n > bytes->size()) return false;
  text->assign(bytes->substr(0, std::size_t(n)));
  bytes->remove_prefix(std::size_t(n));
  return true;
}

std::string EncodeEntries(const std::vector<FieldEntry>& entries) {
  std::string bytes;
  for (const FieldEntry& e : entries) {
    std::string dims;
    for (const std::uint64_t d : e.dims) dims.append(reinterpret_cast<const char*>(&d), sizeof d);
    PutText(&bytes, e.name);
    PutText(&bytes, dims);
    PutText(&bytes, e.type);
    bytes.push_back(e.isField ? 1 : 0);
  }
  return bytes;
}

bool DecodeEntries(std::string_view bytes, std::vector<FieldEntry>* entries) {
  entries->clear();
  while (!bytes.empty()) {
    FieldEntry e;
    std::string dims;
    if (!GetText(&bytes, &e.name) || !GetText(&bytes, &dims) || dims.size() % 8 != 0 ||
        !GetText(&bytes, &e.type) || bytes.empty() || std::uint8_t(bytes.front()) > 1)
      return false;
    e.isField = bytes.front() == 1;
    bytes.remove_prefix(1);
    for (std::size_t i = 0; i < dims.size(); i += 8) {
      std::uint64_t d;
      std::memcpy(&d, dims.data() + i, sizeof d);
      e.dims.push_back(d);
    }
    entries->push_back(std::move(e));
  }
  return true;
}

// The time a v7.3 file may take in its child process.
std::chrono::seconds ChildLimit(const FileSource& file) {
  return std::chrono::seconds(kChildSeconds + kChildSecondsPerGiB * (file.Size() >> 30));
}

// The file opened and checked, and matio loaded, before anything is forked: a child of a
// program with threads must not load libraries.
struct CheckedMat {
  std::unique_ptr<FileSource> file;
  MatVersion version = MatVersion::kV4;
  const MatioLibrary* matio = nullptr;
};

bool CheckMat(const std::string& path, CheckedMat* checked, std::string* error) {
  // matio opens with fopen, which would wait on a named pipe: let the byte source refuse
  // folders, pipes and unreadable files first.
  checked->file = FileSource::Open(path, error);
  if (!checked->file) return false;
  checked->version = MatVersionOf(*checked->file);
  std::string unavailable;
  checked->matio = Matio(&unavailable);
  if (checked->matio == nullptr) return Refuse(error, path, unavailable);
  const std::string problem = MatStructureProblem(*checked->file, checked->version);
  if (!problem.empty()) return Refuse(error, path, problem);
  return true;
}

}  // namespace

bool ReadMatFile(const std::string& path, const std::string& variable, LoadedField* out,
                 std::string* error, const CancelCheck& cancelled) {
  CheckedMat mat;
  if (!CheckMat(path, &mat, error)) return false;
  if (mat.version == MatVersion::kV73) {
    // HDF5 walks a graph of object headers, B-trees and heaps in many versions of its format;
    // checking all of that first would mean writing a second HDF5. It runs in a child process
    // instead, so that a crash on a malformed file is a refusal and never takes the window, and
    // a loop in it (HDF5 can go round a damaged heap for ever) ends with the time limit or the
    // user's cancel. Only the picked samples are read, so the limit leaves a large file at least
    // 17 MiB/s.
    return ReadInChildProcess(
        [&](LoadedField* loaded, std::string* problem) {
          return ReadWithMatio(*mat.matio, path, variable, mat.version, loaded, problem);
        },
        ChildLimit(*mat.file), path + ": the HDF5 library failed on this file", out, error,
        cancelled);
  }
  return ReadWithMatio(*mat.matio, path, variable, mat.version, out, error);
}

bool ListMatFile(const std::string& path, std::vector<FieldEntry>* entries, std::string* error,
                 const CancelCheck& cancelled) {
  CheckedMat mat;
  if (!CheckMat(path, &mat, error)) return false;
  if (mat.version != MatVersion::kV73)
    return ListWithMatio(*mat.matio, path, mat.version, entries, error);
  std::string answer;
  const ChildTask list = [&](std::string* encoded, std::string* problem) {
    std::vector<FieldEntry> found;
    if (!ListWithMatio(*mat.matio, path, mat.version, &found, problem)) return false;
    *encoded = EncodeEntries(found);
    return true;
  };
  if (!RunInChildProcess(list, ChildLimit(*mat.file),
                         path + ": the HDF5 library failed on this file", &answer, error,
                         cancelled))
    return false;
  if (!DecodeEntries(answer, entries))
    return Refuse(error, path, "the HDF5 library failed on this file (it gave no complete answer)");
  return true;
}

}  // namespace orvanel
