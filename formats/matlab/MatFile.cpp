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

// matio's functions, once the read has loaded the library.
const MatioLibrary& Lib() { return **Matio(); }

struct MatCloser {
  void operator()(mat_t* mat) const { Lib().Mat_Close(mat); }
};
struct VarFreer {
  void operator()(matvar_t* var) const { Lib().Mat_VarFree(var); }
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
// names may be thinner than a field, or a stack of fields: MATLAB's H x W x N array, whose
// frame k is v(:, :, k + 1). A stack is one with none named too, when stacks are asked for.
std::string Unusable(const matvar_t& var, bool named, std::uint64_t frame = 0,
                     bool stacks = false) {
  const bool numeric =
      (var.class_type == MAT_C_DOUBLE || var.class_type == MAT_C_SINGLE) && !var.isLogical;
  if (!numeric)
    return std::string("the variable is of class ") + ClassName(var) +
           "; Orvanel shows double and single matrices";
  const bool stack = (named || stacks) && var.rank == 3 && var.dims != nullptr;
  if ((var.rank != 2 && !stack) || var.dims == nullptr)
    return "the variable is " + std::to_string(var.rank) + "-D (" + SizeText(var) +
           "); Orvanel shows 2-D matrices and 3-D stacks of them";
  if (stack && frame >= var.dims[2])
    return "the stack holds " + std::to_string(var.dims[2]) + " frames; there is no frame " +
           std::to_string(frame);
  if (!stack && frame != 0)
    return "the variable is one field, not a stack of frames; there is no frame " +
           std::to_string(frame);
  if (var.dims[0] == 0 || var.dims[1] == 0)
    return "the variable is " + SizeText(var) + ", which holds no samples";
  if (!named && (var.dims[0] < kFieldMinSide || var.dims[1] < kFieldMinSide))
    return "the variable is " + SizeText(var) + ", less than 2 x 2 samples";
  // matio addresses samples with int.
  if (var.dims[0] > std::size_t(INT_MAX) || var.dims[1] > std::size_t(INT_MAX) ||
      (stack && var.dims[2] > std::size_t(INT_MAX)))
    return "the variable is " + SizeText(var) + ", more than matio can address";
  return {};
}

// Consecutive picks, first..last (display indices), read as one span of the array.
struct PickRun {
  int first;
  int last;
};

// Splits the picks 0..count-1 into runs whose span of array indices is at most maxSpan.
std::vector<PickRun> Runs(const std::vector<std::uint64_t>& picks, int count,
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

Status ReadVariable(mat_t* mat, matvar_t* var, const std::string& sourceName, LoadedField* out,
                    const Viewport& viewport, std::uint64_t frame) {
  const std::uint64_t rows = var->dims[0];
  const std::uint64_t cols = var->dims[1];
  const std::uint64_t frames = var->rank == 3 ? var->dims[2] : 1;
  if (std::string why = CheckViewport(viewport, rows, cols); !why.empty())
    return Refuse(sourceName, why);
  const DisplayPicking picking = PickDisplay(rows, cols, viewport);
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
  const bool linearFits = rows * cols * frames <= std::uint64_t(INT_MAX);
  const std::uint64_t maxRowSpan = linearFits || rows == 1 ? budget : std::min(budget, rows - 1);

  // Blocks of whole picked columns, each spanning a run of picked rows (usually all of them).
  const std::vector<PickRun> rowRuns =
      Runs(picking.rowIndex, picking.ShownRows(), std::max<std::uint64_t>(maxRowSpan, 1));
  auto z = std::make_unique<ComplexGrid>(picking.ShownCols(), picking.ShownRows());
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
      // A stack's frame is the last index, one frame of rows x cols after the other.
      int start[3] = {static_cast<int>(picking.rowIndex[std::size_t(rowRun.first)]),
                      static_cast<int>(picking.colIndex[std::size_t(colRun.first)]),
                      static_cast<int>(frame)};
      int stride[3] = {1, 1, 1};
      int edge[3] = {static_cast<int>(rowSpan), static_cast<int>(colSpan), 1};
      mat_complex_split_t split{re.data(), im.data()};
      void* data = complex ? static_cast<void*>(&split) : static_cast<void*>(re.data());
      const int status =
          rowSpan == rows && linearFits
              ? Lib().Mat_VarReadDataLinear(
                    mat, var, data,
                    static_cast<int>((frame * cols + std::uint64_t(start[1])) * rows), 1,
                    static_cast<int>(rows * colSpan))
              : Lib().Mat_VarReadData(mat, var, data, start, stride, edge);
      if (status != 0)
        return Refuse(sourceName, "matio could not read rows " + std::to_string(start[0]) + ".." +
                                      std::to_string(start[0] + edge[0] - 1) + " of columns " +
                                      std::to_string(start[1]) + ".." +
                                      std::to_string(start[1] + edge[1] - 1));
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
  if (Status filled = FillFromComplex(*z, picking, sourceName, out); !filled) return filled;
  out->stackFrames = var->rank == 3 ? frames : 0;
  return {};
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
Result<MatHandle> OpenChecked(const MatioLibrary& matio, const std::string& path,
                              MatVersion version) {
  MatHandle mat(matio.Mat_Open(path.c_str(), MAT_ACC_RDONLY));
  if (!mat || matio.Mat_GetVersion(mat.get()) != MatioVersion(version))
    return Refuse(path, "not a MATLAB file that matio can read");
  return mat;
}

// A variable's read said of the file: "x.mat: E: the sample at row 3, column 4 is NaN".
Status VariableRead(const std::string& path, const Status& read) {
  return read ? read : Refuse(path, read.Message());
}

// Nothing at all in a v7.3 file is HDF5 failing on it (matio then lists nothing) as often as an
// empty file.
std::string NothingIn(MatVersion version) {
  return version == MatVersion::kV73
             ? "it holds no variables that HDF5 can read: the file is damaged, or empty"
             : "it holds no variables";
}

Status ReadWithMatio(const MatioLibrary& matio, const std::string& path,
                     const std::string& variable, MatVersion version, LoadedField* out,
                     const Viewport& viewport, std::uint64_t frame) {
  Result<MatHandle> opened = OpenChecked(matio, path, version);
  if (!opened) return opened.Failure();
  MatHandle mat = std::move(*opened);

  if (!variable.empty()) {
    VarHandle var(matio.Mat_VarReadInfo(mat.get(), variable.c_str()));
    if (!var) {
      std::string names;
      matio.Mat_Rewind(mat.get());
      while (VarHandle next{matio.Mat_VarReadNextInfo(mat.get())})
        names += (names.empty() ? "" : ", ") + Describe(*next);
      return Refuse(path, "no variable named '" + Printable(variable) + "' (" +
                              (names.empty() ? NothingIn(version) : "it holds " + names) + ")");
    }
    const std::string unusable = Unusable(*var, true, frame);
    if (!unusable.empty()) return Refuse(path, Printable(variable) + ": " + unusable);
    return VariableRead(
        path, ReadVariable(mat.get(), var.get(), Printable(variable), out, viewport, frame));
  }

  std::string seen;
  while (VarHandle var{matio.Mat_VarReadNextInfo(mat.get())}) {
    if (Unusable(*var, false).empty()) {
      if (frame != 0) return Refuse(path, VariableName(*var) + ": " + Unusable(*var, false, frame));
      return VariableRead(path,
                          ReadVariable(mat.get(), var.get(), VariableName(*var), out, viewport, 0));
    }
    seen += (seen.empty() ? "" : ", ") + Describe(*var);
  }
  // No 2-D field: the first stack.
  matio.Mat_Rewind(mat.get());
  while (VarHandle var{matio.Mat_VarReadNextInfo(mat.get())}) {
    if (var->rank != 3 || !Unusable(*var, false, 0, true).empty()) continue;
    const std::string unusable = Unusable(*var, false, frame, true);
    if (!unusable.empty()) return Refuse(path, VariableName(*var) + ": " + unusable);
    return VariableRead(
        path, ReadVariable(mat.get(), var.get(), VariableName(*var), out, viewport, frame));
  }
  return Refuse(path,
                "holds no field, no 2-D double or single variable of at least 2 x 2 samples (" +
                    (seen.empty() ? NothingIn(version) : seen) + ")",
                Status::Wording::kFileThenReason);
}

// The variables as matio lists them, in the file's order.
Status ListWithMatio(const MatioLibrary& matio, const std::string& path, MatVersion version,
                     std::vector<FieldEntry>* entries) {
  Result<MatHandle> mat = OpenChecked(matio, path, version);
  if (!mat) return mat.Failure();
  entries->clear();
  while (VarHandle var{matio.Mat_VarReadNextInfo(mat->get())}) {
    const bool stack = var->rank == 3 && Unusable(*var, false, 0, true).empty();
    entries->push_back({var->name != nullptr ? var->name : "", Dims(*var), TypeText(*var),
                        stack || Unusable(*var, false).empty(), stack, stack});
  }
  return {};
}

// The time a v7.3 file may take in its child process.
std::chrono::seconds ChildLimit(const FileSource& file) {
  return std::chrono::seconds(kChildSeconds + kChildSecondsPerGiB * (file.Size() >> 30));
}

// What a v7.3 file whose child process ends without an answer is refused for.
Status HdfFailed(const std::string& path) {
  return Refuse(path, "the HDF5 library failed on this file");
}

// The file opened and checked, and matio loaded, before anything is forked: a child of a
// program with threads must not load libraries.
struct CheckedMat {
  std::unique_ptr<FileSource> file;
  MatVersion version = MatVersion::kV4;
  const MatioLibrary* matio = nullptr;
};

Status CheckMat(const std::string& path, CheckedMat* checked) {
  // matio opens with fopen, which would wait on a named pipe: let the byte source refuse
  // folders, pipes and unreadable files first.
  Result<std::unique_ptr<FileSource>> file = FileSource::Open(path);
  if (!file) return file.Failure();
  checked->file = std::move(*file);
  checked->version = MatVersionOf(*checked->file);
  const Result<const MatioLibrary*> matio = Matio();
  if (!matio) return matio.Failure().About(path);
  checked->matio = *matio;
  return CheckMatStructure(*checked->file, checked->version).About(path);
}

}  // namespace

Status ReadMatFile(const std::string& path, const std::string& variable, LoadedField* out,
                   const CancelCheck& cancelled, const Viewport& viewport, std::uint64_t frame) {
  CheckedMat mat;
  if (Status checked = CheckMat(path, &mat); !checked) return checked;
  if (mat.version == MatVersion::kV73) {
    // HDF5 walks a graph of object headers, B-trees and heaps in many versions of its format;
    // checking all of that first would mean writing a second HDF5. It runs in a child process
    // instead, so that a crash on a malformed file is a refusal and never takes the window, and
    // a loop in it (HDF5 can go round a damaged heap for ever) ends with the time limit or the
    // user's cancel. Only the picked samples are read, so the limit leaves a large file at least
    // 17 MiB/s.
    return ReadInChildProcess(
        [&](LoadedField* loaded) {
          return ReadWithMatio(*mat.matio, path, variable, mat.version, loaded, viewport, frame);
        },
        ChildLimit(*mat.file), HdfFailed(path), out, cancelled);
  }
  return ReadWithMatio(*mat.matio, path, variable, mat.version, out, viewport, frame);
}

Status ListMatFile(const std::string& path, std::vector<FieldEntry>* entries,
                   const CancelCheck& cancelled) {
  CheckedMat mat;
  if (Status checked = CheckMat(path, &mat); !checked) return checked;
  if (mat.version != MatVersion::kV73) return ListWithMatio(*mat.matio, path, mat.version, entries);
  std::string answer;
  const ChildTask list = [&](std::string* encoded) {
    std::vector<FieldEntry> found;
    if (Status listed = ListWithMatio(*mat.matio, path, mat.version, &found); !listed)
      return listed;
    *encoded = EncodeFieldEntries(found);
    return Status();
  };
  if (Status listed =
          RunInChildProcess(list, ChildLimit(*mat.file), HdfFailed(path), &answer, cancelled);
      !listed)
    return listed;
  if (!DecodeFieldEntries(answer, entries))
    return HdfFailed(path).Adding(" (it gave no complete answer)");
  return {};
}

}  // namespace orvanel
