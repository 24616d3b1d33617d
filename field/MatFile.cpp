#include "field/MatFile.h"

#include <matio.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <vector>

#include "field/ByteSource.h"
#include "field/ComplexField.h"
#include "field/MatioLibrary.h"

namespace orvanel {

namespace {

// One read takes at most this many bytes of a variable. A compressed variable is inflated from
// its start at every read, so it is read in fewer, larger blocks.
constexpr std::uint64_t kBlockBudget = std::uint64_t(1) << 20;
constexpr std::uint64_t kCompressedBlockBudget = std::uint64_t(32) << 20;

bool Refuse(std::string* error, const std::string& sourceName, const std::string& problem) {
  if (error) *error = sourceName + ": " + problem;
  return false;
}

struct MatCloser {
  void operator()(mat_t* mat) const { Matio(nullptr)->Close(mat); }
};
struct VarFreer {
  void operator()(matvar_t* var) const { Matio(nullptr)->VarFree(var); }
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

std::uint32_t Load32(const std::uint8_t* p, bool bigEndian) {
  return bigEndian ? (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) |
                         (std::uint32_t(p[2]) << 8) | p[3]
                   : (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) |
                         (std::uint32_t(p[1]) << 8) | p[0];
}

std::string CutShort(std::uint64_t at, std::uint64_t needed, std::uint64_t size) {
  return "the file is cut short: the variable at byte " + std::to_string(at) + " needs " +
         std::to_string(needed) + " bytes, the file holds " + std::to_string(size);
}

// matio reads a v4 file or a compressed v5 variable that ends early as if it were whole, with
// zeros or stale bytes in place of the missing samples: walk the file's top-level elements and
// refuse one that runs past the end. v7.3 files are HDF5, which checks its own structure.
std::string TruncationProblem(ByteSource& file, mat_ft version) {
  const std::uint64_t size = file.Size();
  std::uint8_t head[20];
  if (version == MAT_FT_MAT5) {
    constexpr std::uint64_t kHeaderBytes = 128;
    constexpr std::uint32_t kCompressedType = 15;
    if (file.ReadAt(126, head, 2) != 2) return "the file is cut short in its header";
    const bool bigEndian = head[0] == 'M' && head[1] == 'I';
    for (std::uint64_t at = kHeaderBytes; at < size;) {
      if (size - at < 8) return CutShort(at, 8, size - at);
      if (file.ReadAt(at, head, 8) != 8) return "reading the file stopped early";
      const std::uint32_t type = Load32(head, bigEndian);
      // A small element packs its type and length into one word and its data into the next.
      if ((type >> 16) != 0) {
        at += 8;
        continue;
      }
      std::uint64_t bytes = 8 + std::uint64_t(Load32(head + 4, bigEndian));
      if (type != kCompressedType) bytes = (bytes + 7) / 8 * 8;
      if (bytes > size - at) return CutShort(at, bytes, size - at);
      at += bytes;
    }
  } else if (version == MAT_FT_MAT4) {
    for (std::uint64_t at = 0; at < size;) {
      if (size - at < 20) return CutShort(at, 20, size - at);
      if (file.ReadAt(at, head, 20) != 20) return "reading the file stopped early";
      // The thousands digit of the type word is 0 for little-endian, 1 for big-endian data.
      const bool bigEndian = Load32(head, false) > 9999;
      const std::uint32_t type = Load32(head, bigEndian);
      static constexpr std::uint64_t kBytesOfPrecision[] = {8, 4, 4, 2, 2, 1};
      const std::uint32_t precision = (type / 10) % 10;
      if (precision >= std::size(kBytesOfPrecision)) return {};  // matio refuses it itself
      const std::uint64_t rows = Load32(head + 4, bigEndian);
      const std::uint64_t cols = Load32(head + 8, bigEndian);
      const std::uint64_t parts = Load32(head + 12, bigEndian) != 0 ? 2 : 1;
      // rows * cols fits in 64 bits; the bytes of the samples may not.
      const std::uint64_t sampleBytes = kBytesOfPrecision[precision];
      if (rows * cols > (size - at) / sampleBytes / parts)
        return "the file is cut short: the variable at byte " + std::to_string(at) + " needs " +
               std::to_string(rows) + " x " + std::to_string(cols) + " samples, the file holds " +
               std::to_string(size - at) + " bytes";
      const std::uint64_t bytes =
          20 + Load32(head + 16, bigEndian) + rows * cols * parts * sampleBytes;
      if (bytes > size - at) return CutShort(at, bytes, size - at);
      at += bytes;
    }
  }
  return {};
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
                             ? Matio(nullptr)->VarReadDataLinear(
                                   mat, var, data, static_cast<int>(std::uint64_t(start[1]) * rows),
                                   1, static_cast<int>(rows * colSpan))
                             : Matio(nullptr)->VarReadData(mat, var, data, start, stride, edge);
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

}  // namespace

bool ReadMatFile(const std::string& path, const std::string& variable, LoadedField* out,
                 std::string* error) {
  // matio opens with fopen, which would wait on a named pipe: let the byte source refuse
  // folders, pipes and unreadable files first.
  std::unique_ptr<FileSource> file = FileSource::Open(path, error);
  if (!file) return false;
  std::string unavailable;
  const MatioLibrary* matio = Matio(&unavailable);
  if (matio == nullptr) return Refuse(error, path, unavailable);
  MatHandle mat(matio->Open(path.c_str(), MAT_ACC_RDONLY));
  if (!mat) return Refuse(error, path, "not a MATLAB file that matio can read");
  const std::string cut = TruncationProblem(*file, matio->GetVersion(mat.get()));
  if (!cut.empty()) return Refuse(error, path, cut);

  if (!variable.empty()) {
    VarHandle var(matio->VarReadInfo(mat.get(), variable.c_str()));
    if (!var) {
      std::string names;
      matio->Rewind(mat.get());
      while (VarHandle next{matio->VarReadNextInfo(mat.get())})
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
  while (VarHandle var{matio->VarReadNextInfo(mat.get())}) {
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

}  // namespace orvanel
