#include "formats/tables/ReImImport.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "formats/Printable.h"
#include "formats/tables/TableReader.h"

namespace orvanel {

namespace {

constexpr const char* kInvalidOperation = "Invalid floating point operation";
constexpr const char* kOverflow = "Floating point overflow";

// The amplitude is rounded into a signed 32-bit integer before its low byte is kept; from this
// value on it rounds to 2^31 or more (the half goes to the even 2^31) and no longer fits.
constexpr long double kAmplitudeLimit = 2147483647.5L;
constexpr long double kAmplitudeScale = 255.0L;
// A zero real part is replaced by this small positive value, so that the quotient im / re
// stays finite and a purely imaginary value gets the phase of +-pi/2.
constexpr long double kTinyRealPart = 1e-10L;
constexpr int kHalfTurnSteps = kPhaseSteps / 2;

// Round(atan(q) * 120 * (1 / pi)) in extended precision, the phase in steps of a quotient
// im / re. It takes only 121 values, so the quotient is placed among the 60 quotients where the
// rounding changes, tan((k + 1/2) pi / 120); within a hair of one of them the arctangent itself
// decides, so every result is the one the arctangent gives.
long long AtanSteps(long double q) { return Round(std::atan(q) * kHalfTurnSteps * (1.0L / kPiL)); }

// The 60 boundaries, then infinities. The boundaries lie 5 % apart or more (tan grows fastest
// relative to itself at pi/4, where two steps differ by a factor of 1.053), so cutting each binade
// into 64 buckets of 1/64 of its start puts at most one boundary into a bucket: the bucket of a
// quotient, found from the top bits of the double, tells how many boundaries lie below it, and one
// comparison places the quotient against the next. No search, no branch to mispredict.
constexpr std::size_t kBoundaries = kHalfTurnSteps / 2;
constexpr std::size_t kBoundarySlots = 64;
constexpr int kBucketBits = 6;  // buckets per binade: 2^6
constexpr int kMantissaBits = 52;
constexpr std::uint64_t kLeastBinade = 1023 - 7;  // 2^-7, below tan(pi / 240) = 0.0131
constexpr std::uint64_t kBinades = 14;            // up to 2^7, above tan(119 pi / 240) = 76.4
constexpr std::size_t kBuckets = kBinades << kBucketBits;
struct StepBoundaries {
  std::array<double, kBoundarySlots> tangent{};    // k + 1/2 steps, k = 0..59, then infinities
  std::array<std::uint8_t, kBuckets> atOrBelow{};  // boundaries at or below each bucket's start
};

double BucketStart(std::size_t bucket) {
  return std::bit_cast<double>((kLeastBinade << kMantissaBits) +
                               (std::uint64_t(bucket) << (kMantissaBits - kBucketBits)));
}

const StepBoundaries& Boundaries() {
  static const StepBoundaries boundaries = [] {
    StepBoundaries b;
    for (std::size_t k = 0; k < kBoundaries; ++k)
      b.tangent[k] = static_cast<double>(
          std::tan((static_cast<long double>(k) + 0.5L) * kPiL / kHalfTurnSteps));
    for (std::size_t k = kBoundaries; k < kBoundarySlots; ++k)
      b.tangent[k] = std::numeric_limits<double>::infinity();
    for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
      const double start = BucketStart(bucket);
      b.atOrBelow[bucket] = static_cast<std::uint8_t>(
          std::upper_bound(b.tangent.begin(), b.tangent.begin() + kBoundaries, start) -
          b.tangent.begin());
    }
    return b;
  }();
  return boundaries;
}

// How many boundaries lie at or below a (not NaN).
std::size_t BoundariesAtOrBelow(const StepBoundaries& b, double a) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
  const std::uint64_t least = kLeastBinade << kMantissaBits;
  if (bits < least) return 0;
  const std::uint64_t bucket = (bits - least) >> (kMantissaBits - kBucketBits);
  if (bucket >= kBuckets) return kBoundaries;
  const std::size_t below = b.atOrBelow[bucket];
  return below + std::size_t(b.tangent[below] <= a);
}

// The boundaries and the quotient are compared in double precision (2^-53 relative each), and
// the extended arctangent and tangent are off by a few units in the last place of 64 bits;
// 2^-40 relative is far beyond all of that and still leaves the arctangent to almost nobody.
constexpr double kBoundaryMargin = 0x1p-40;

}  // namespace

long long QuotientSteps(long double q) {
  const double a = std::fabs(static_cast<double>(q));
  const StepBoundaries& boundaries = Boundaries();
  const auto& t = boundaries.tangent;
  const std::size_t above = BoundariesAtOrBelow(boundaries, a);
  const bool nearNext = above < kBoundaries && t[above] - a <= t[above] * kBoundaryMargin;
  const bool nearPrevious = above > 0 && a - t[above - 1] <= t[above - 1] * kBoundaryMargin;
  if (nearNext || nearPrevious) return AtanSteps(q);
  const auto steps = static_cast<long long>(above);
  return q < 0 ? -steps : steps;
}

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::string FindTableFile(const std::string& name) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path path(name);
  if (fs::exists(path, ec) || !path.has_filename()) return name;
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const std::string wanted = path.filename().string();
  std::string best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (SameIgnoringCase(candidate, wanted) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  if (best.empty()) return name;
  return (path.parent_path() / best).string();
}

namespace {

// A table that cannot be opened reads as empty.
std::unique_ptr<ByteSource> OpenTable(const std::string& name) {
  Result<std::unique_ptr<FileSource>> file = FileSource::Open(name);
  if (!file) return nullptr;
  return std::move(*file);
}

}  // namespace

TableNames TableNamesFor(const std::string& pickedName, bool mathcad) {
  return {ReplaceExtension(pickedName, mathcad ? ".re1" : ".re"),
          ReplaceExtension(pickedName, mathcad ? ".im1" : ".im")};
}

Status ReadReImSamples(FieldGrid& grid, ByteSource* real, ByteSource* imaginary, ReImCounts* counts,
                       std::vector<float>* magnitudes) {
  TableReader realTable(real, TableReader::LineEnd::kDetect);
  TableReader imaginaryTable(imaginary);
  // The loop's counters are bytes and wrap: the 257th value of a line lands on column 0 and
  // the 257th line on row 0.
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  ReImCounts result;
  bool firstOfRow = true;
  std::uint64_t rowStart = 0;  // offset of the first number of the row in the real-part table
  std::optional<std::uint64_t> firstWrappedRowStart;
  for (;;) {
    long double re = realTable.ReadTableNumber();
    const long double im = imaginaryTable.ReadTableNumber();
    if (firstOfRow) {
      rowStart = realTable.LastTokenOffset();
      firstOfRow = false;
    }
    const long double squares = re * re + im * im;
    if (std::isnan(squares)) return Refuse(kInvalidOperation);
    if (std::isinf(squares)) return Refuse(kOverflow);
    const long double scaled = std::sqrt(squares) * kAmplitudeScale;
    if (scaled >= kAmplitudeLimit) return Refuse(kInvalidOperation);
    // Magnitudes above 1 are not clipped: only the low byte of the rounded value is kept.
    ApSample& sample = grid[column][row];
    sample.amplitude = static_cast<std::uint8_t>(Round(scaled) & 0xFF);
    if (magnitudes)
      (*magnitudes)[std::size_t(column) * kFieldSize + row] =
          static_cast<float>(std::sqrt(squares));

    if (re == 0.0L) re = kTinyRealPart;
    const long double quotient = im / re;
    if (std::isnan(quotient)) return Refuse(kInvalidOperation);
    if (std::isinf(quotient)) return Refuse(kOverflow);
    // atan gives -pi/2..pi/2, so v is -60..60 phase steps; a negative real part adds half a turn.
    const long long v = QuotientSteps(quotient);
    sample.phase =
        static_cast<std::uint8_t>(re > 0.0L ? (v + kPhaseSteps) % kPhaseSteps
                                            : (v + kPhaseSteps + kHalfTurnSteps) % kPhaseSteps);
    result.lastStoredCol = std::max(result.lastStoredCol, column);
    result.lastStoredRow = std::max(result.lastStoredRow, row);

    ++column;
    result.longestLine = std::max(result.longestLine, column);
    const bool lineEnd = realTable.AtTableLineEnd();
    // Blanks and line breaks after the last number end the table as its end does: no further
    // sample, no further row.
    const bool tableEnd = realTable.OnlySeparatorsRemain();
    if (lineEnd || tableEnd) {
      column = 0;
      ++row;
      result.lineCount = std::max(result.lineCount, row);
      if (tableEnd) break;
      firstOfRow = true;
      if (realTable.LineFeedEnds()) result.lineFeedRows = true;
    } else if (column == 0 && !firstWrappedRowStart) {
      firstWrappedRowStart = rowStart;
    }
  }
  if (counts) {
    imaginaryTable.SkipRemainingTokens();
    result.realTokens = realTable.Tokens();
    result.imaginaryTokens = imaginaryTable.Tokens();
    for (auto [table, found] : {std::pair{&realTable, &result.realNotNumbers},
                                std::pair{&imaginaryTable, &result.imaginaryNotNumbers}}) {
      found->count = table->NotNumbers();
      if (found->count == 0) continue;
      found->first = table->FirstNotNumber();
      found->firstLine = table->LineAt(table->FirstNotNumberOffset());
    }
    if (firstWrappedRowStart) result.firstWrappedLine = realTable.LineAt(*firstWrappedRowStart);
    *counts = result;
  }
  return {};
}

namespace {

std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A token as a note shows it: quoted, with bytes that are not text (DEL, broken UTF-8) as \xNN.
std::string Quoted(const std::string& token) { return "\"" + Printable(token) + "\""; }

std::string NotNumbersNote(const NotNumbers& found, const std::string& table) {
  const std::string where =
      Quoted(found.first) + " on line " + std::to_string(found.firstLine) + " of " + table;
  if (found.count == 1) return "Not a number: " + where + "; it reads as 0.";
  return "Not numbers: " + std::to_string(found.count) + " tokens, the first " + where +
         "; they read as 0.";
}

// One line per finding that makes the field likely not what the tables' author meant.
std::string ImportNote(const ReImCounts& counts, bool realMissing, bool imaginaryMissing,
                       const TableNames& names) {
  std::vector<std::string> lines;
  if (realMissing)
    lines.push_back("Missing or unreadable: " + names.real + "; the field is a single sample.");
  if (imaginaryMissing)
    lines.push_back("Missing or unreadable: " + names.imaginary +
                    "; every imaginary part reads as 0.");
  if (!realMissing && !imaginaryMissing && counts.realTokens != counts.imaginaryTokens) {
    std::string line = "Unequal tables: " + names.real + " holds " +
                       Count(counts.realTokens, "number", "numbers") + ", " + names.imaginary +
                       " holds " + std::to_string(counts.imaginaryTokens);
    // Even a table without numbers makes one pass, which takes one imaginary part.
    const std::uint64_t used = std::max<std::uint64_t>(counts.realTokens, 1);
    if (counts.imaginaryTokens < counts.realTokens) {
      const std::uint64_t missing = counts.realTokens - counts.imaginaryTokens;
      line += missing == 1 ? "; the last imaginary part reads as 0"
                           : "; the last " + std::to_string(missing) + " imaginary parts read as 0";
    } else if (counts.imaginaryTokens > used) {
      const std::uint64_t spare = counts.imaginaryTokens - used;
      line += (spare == 1 ? "; the last number of " + names.imaginary + " is"
                          : "; the last " + std::to_string(spare) + " numbers of " +
                                names.imaginary + " are") +
              " not used";
    }
    lines.push_back(line + ".");
  }
  if (counts.realNotNumbers.count)
    lines.push_back(NotNumbersNote(counts.realNotNumbers, names.real));
  if (counts.imaginaryNotNumbers.count)
    lines.push_back(NotNumbersNote(counts.imaginaryNotNumbers, names.imaginary));
  if (counts.firstWrappedLine)
    lines.push_back("Wrapped line: line " + std::to_string(counts.firstWrappedLine) + " of " +
                    names.real +
                    " holds more than 256 numbers; those after the 256th overwrite the start of "
                    "its row.");
  if (counts.lineFeedRows)
    lines.push_back("Read with LF line ends: " + names.real +
                    " holds no carriage return, so each line feed ends a row.");
  std::string note;
  for (const std::string& line : lines) {
    if (!note.empty()) note += '\n';
    note += line;
  }
  return note;
}

}  // namespace

Status ReadReIm(ByteSource* real, ByteSource* imaginary, LoadedField* out,
                const TableNames& names) {
  // The tables give their own samples on the classic grid, whatever grid was shown before.
  out->samples = FieldGrid();
  out->inputCols.clear();
  out->inputRows.clear();
  out->magnitudes.assign(std::size_t(kFieldSize) * kFieldSize, 0.0f);
  ReImCounts counts;
  if (Status read = ReadReImSamples(out->samples, real, imaginary, &counts, &out->magnitudes);
      !read)
    return read;
  out->lastCol = counts.lastStoredCol;
  out->lastRow = counts.lastStoredRow;
  out->scaleX = 1.0f;
  out->scaleY = 1.0f;
  out->mapHeader.reset();
  out->note = ImportNote(counts, real == nullptr, imaginary == nullptr, names);
  return {};
}

Status ReadReImFiles(const std::string& pickedName, LoadedField* out) {
  const TableNames asNamed = TableNamesFor(pickedName, false);
  const TableNames names{FindTableFile(asNamed.real), FindTableFile(asNamed.imaginary)};
  const std::unique_ptr<ByteSource> real = OpenTable(names.real);
  const std::unique_ptr<ByteSource> imaginary = OpenTable(names.imaginary);
  return ReadReIm(real.get(), imaginary.get(), out, names);
}

bool IsRoutineNote(const std::string& note) {
  return note.rfind("Read with LF line ends: ", 0) == 0 && note.find('\n') == std::string::npos;
}

}  // namespace orvanel
