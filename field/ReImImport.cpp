#include "field/ReImImport.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "field/TableReader.h"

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

bool Fail(std::string* error, const char* message) {
  if (error) *error = message;
  return false;
}

std::size_t ExtensionStart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path.size();
  return dot;
}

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

std::unique_ptr<ByteSource> OpenTable(const std::string& name) {
  std::string ignored;  // a table that cannot be opened reads as empty
  return FileSource::Open(name, &ignored);
}

}  // namespace

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
  return path.substr(0, ExtensionStart(path)) + ext;
}

TableNames TableNamesFor(const std::string& pickedName, bool mathcad) {
  return {ReplaceExtension(pickedName, mathcad ? ".re1" : ".re"),
          ReplaceExtension(pickedName, mathcad ? ".im1" : ".im")};
}

bool ReadReImSamples(FieldGrid& grid, ByteSource* real, ByteSource* imaginary, ReImCounts* counts,
                     std::string* error) {
  TableReader realTable(real);
  TableReader imaginaryTable(imaginary);
  // The loop's counters are bytes and wrap: the 257th value of a line lands on column 0 and
  // the 257th line on row 0.
  std::uint8_t column = 0;
  std::uint8_t row = 0;
  ReImCounts result;
  for (;;) {
    long double re = realTable.ReadTableNumber();
    const long double im = imaginaryTable.ReadTableNumber();
    const long double squares = re * re + im * im;
    if (std::isnan(squares)) return Fail(error, kInvalidOperation);
    if (std::isinf(squares)) return Fail(error, kOverflow);
    const long double scaled = std::sqrt(squares) * kAmplitudeScale;
    if (scaled >= kAmplitudeLimit) return Fail(error, kInvalidOperation);
    // Magnitudes above 1 are not clipped: only the low byte of the rounded value is kept.
    ApSample& sample = grid[column][row];
    sample.amplitude = static_cast<std::uint8_t>(Round(scaled) & 0xFF);

    if (re == 0.0L) re = kTinyRealPart;
    const long double quotient = im / re;
    if (std::isnan(quotient)) return Fail(error, kInvalidOperation);
    if (std::isinf(quotient)) return Fail(error, kOverflow);
    // atan gives -pi/2..pi/2, so v is -60..60 phase steps; a negative real part adds half a turn.
    const long long v = Round(std::atan(quotient) * kHalfTurnSteps * (1.0L / kPiL));
    sample.phase =
        static_cast<std::uint8_t>(re > 0.0L ? (v + kPhaseSteps) % kPhaseSteps
                                            : (v + kPhaseSteps + kHalfTurnSteps) % kPhaseSteps);
    result.lastStoredCol = std::max(result.lastStoredCol, column);
    result.lastStoredRow = std::max(result.lastStoredRow, row);

    ++column;
    result.longestLine = std::max(result.longestLine, column);
    if (realTable.AtTableLineEnd()) {
      column = 0;
      ++row;
      result.lineCount = std::max(result.lineCount, row);
      if (realTable.AtTableEnd()) break;
    }
  }
  if (counts) *counts = result;
  return true;
}

bool ReadReIm(ByteSource* real, ByteSource* imaginary, const FieldGrid& start, LoadedField* out,
              std::string* error) {
  out->samples = start;
  ReImCounts counts;
  if (!ReadReImSamples(out->samples, real, imaginary, &counts, error)) return false;
  out->lastCol = counts.lastStoredCol;
  out->lastRow = counts.lastStoredRow;
  out->scaleX = 1.0f;
  out->scaleY = 1.0f;
  out->mapHeader.reset();
  out->note.clear();
  return true;
}

bool ReadReImFiles(const std::string& pickedName, const FieldGrid& start, LoadedField* out,
                   std::string* error) {
  const TableNames names = TableNamesFor(pickedName, false);
  const std::unique_ptr<ByteSource> real = OpenTable(FindTableFile(names.real));
  const std::unique_ptr<ByteSource> imaginary = OpenTable(FindTableFile(names.imaginary));
  return ReadReIm(real.get(), imaginary.get(), start, out, error);
}

}  // namespace orvanel
