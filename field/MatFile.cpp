#include "field/MatFile.h"

#include <matio.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>
#include <vector>

#include "field/ByteSource.h"
#include "field/ChildRead.h"
#include "field/ComplexField.h"
#include "field/MatCheck.h"
#include "field/MatioLibrary.h"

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

std::string SizeText(const matvar_t& var) {
  std::string text;
  for (int i = 0; i < var.rank; ++i)
    text += (i == 0 ? "" : " x ") + std::to_string(var.dims != nullptr ? var.dims[i] : 0);
  return text.empty() ? "0 x 0" : text;
}

// "n: complex double 2 x 3 x 4"
std::string Describe(const matvar_t& var) {
  return std::string(var.name != nullptr ? var.name : "?") + ": " +
         (var.isComplex ? "complex " : "") + ClassName(var) + " " + SizeText(var);
}

// Why the variable is no field Orvanel shows, or empty when it is one.
std::string Unusable(const matvar_t& var) {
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

bool ReadWithMatio(const MatioLibrary& matio, const std::string& path, const std::string& variable,
                   MatVersion version, LoadedField* out, std::string* error) {
  MatHandle mat(matio.Mat_Open(path.c_str(), MAT_ACC_RDONLY));
  // matio must take the file for the version that was checked, or it would read unchecked bytes.
  if (!mat || matio.Mat_GetVersion(mat.get()) != MatioVersion(version))
    return Refuse(error, path, "not a MATLAB file that matio can read");

  if (!variable.empty()) {
    VarHandle var(matio.Mat_VarReadInfo(mat.get(), variable.c_str()));
    if (!var) {
      std::string names;
      matio.Mat_Rewind(mat.get());
      while (VarHandle next{matio.Mat_VarReadNextInfo(mat.get())})
        names += (names.empty() ? "" : ", ") + Describe(*next);
      return Refuse(error, path,
                    "no variable named '" + variable + "' (it holds " +
                        (names.empty() ? std::string("no variables") : names) + ")");
    }
    const std::string problem = Unusable(*var);
    if (!problem.empty()) return Refuse(error, path, variable + ": " + problem);
    return ReadVariable(mat.get(), var.get(), path + ": " + variable, out, error);
  }

  std::string seen;
  while (VarHandle var{matio.Mat_VarReadNextInfo(mat.get())}) {
    if (Unusable(*var).empty())
      return ReadVariable(mat.get(), var.get(),
                          path + ": " + (var->name != nullptr ? var->name : "?"), out, error);
    seen += (seen.empty() ? "" : ", ") + Describe(*var);
  }
  if (error)
    *error = path + " holds no 2-D numeric variable (" +
             (seen.empty() ? std::string("it holds no variables") : seen) + ")";
  return false;
}

}  // namespace

bool ReadMatFile(const std::string& path, const std::string& variable, LoadedField* out,
                 std::string* error) {
  // matio opens with fopen, which would wait on a named pipe: let the byte source refuse
  // folders, pipes and unreadable files first.
  std::unique_ptr<FileSource> file = FileSource::Open(path, error);
  if (!file) return false;
  const MatVersion version = MatVersionOf(*file);
  // Loaded here, before any child process is forked: a child of a program with threads must not
  // load libraries.
  std::string unavailable;
  const MatioLibrary* matio = Matio(&unavailable);
  if (matio == nullptr) return Refuse(error, path, unavailable);
  if (version == MatVersion::kV73) {
    // HDF5 walks a graph of object headers, B-trees and heaps in many versions of its format;
    // checking all of that first would mean writing a second HDF5. It runs in a child process
    // instead, so that a crash on a malformed file is a refusal and never takes the window, and
    // a loop in it (HDF5 can go round a damaged heap for ever) ends with the time limit. Only
    // the picked samples are read, so the limit leaves a large file at least 17 MiB/s.
    const auto limit =
        std::chrono::seconds(kChildSeconds + kChildSecondsPerGiB * (file->Size() >> 30));
    return ReadInChildProcess(
        [&](LoadedField* loaded, std::string* problem) {
          return ReadWithMatio(*matio, path, variable, version, loaded, problem);
        },
        limit, path + ": the HDF5 library failed on this file", out, error);
  }
  const std::string problem = MatStructureProblem(*file, version);
  if (!problem.empty()) return Refuse(error, path, problem);
  return ReadWithMatio(*matio, path, variable, version, out, error);
}

}  // namespace orvanel
