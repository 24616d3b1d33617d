// orvanel-field: writes sample optical fields as amplitude-phase maps (.apm) and as Re/Im text
// tables, row by row, so that maps of any size are written without holding them in memory.

#include <charconv>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/common/Arguments.h"
#include "cli/orvanel-field/FieldModel.h"
#include "formats/map/MapFile.h"
#include "formats/numpy/NpyFile.h"
#include "platform/FileNames.h"
#include "platform/InterruptCleanup.h"
#include "platform/SafeWrite.h"

namespace {

using orvanel::fieldgen::Beam;
using orvanel::fieldgen::FieldDescription;
using orvanel::fieldgen::FieldModel;
using orvanel::fieldgen::Vortex;

constexpr const char* kProgram = "orvanel-field";
// The map header at 392 casts each side to std::uint16_t, so this bound keeps a width or height
// from wrapping when it is written there.
constexpr int kMaxSide = 65535;
constexpr int kMaxTableSide = 256;
// The --lg limits and waist range below are enforced in Complete and by CLI::Range; the help text
// repeats the numbers as literals, so a change here must be made there too.
constexpr int kMaxCharge = 100;
constexpr int kMaxRadialOrder = 50;
constexpr double kMinWaist = 0.01;
constexpr double kMaxWaist = 10.0;
constexpr std::size_t kMaxVortices = 64;
constexpr int kExitWriteError = 1;
// Seventeen significant digits are enough for any double to read back as the same value.
constexpr int kTableDigits = 17;

// std::from_chars rejects a leading '+', so one is stripped first; the whole text must then be
// consumed, so "12x", "+" and "" all fail, while "+1" gives 1 and "++1" fails.
template <class Number>
bool ParseNumber(std::string_view text, Number* value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// A vortex from its three words X, Y (0..1 of the width and height) and SIGN (+1 or -1); the
// reason when they do not make one.
std::string ParseVortex(std::string_view x, std::string_view y, std::string_view sign, Vortex* v) {
  // The negated range tests also reject NaN, which from_chars accepts for a double: every
  // comparison with NaN is false, so !(NaN >= 0.0 && ...) is true.
  if (!ParseNumber(x, &v->x) || !ParseNumber(y, &v->y) || !(v->x >= 0.0 && v->x <= 1.0) ||
      !(v->y >= 0.0 && v->y <= 1.0))
    return "a vortex position must be a number in 0..1, not \"" + std::string(x) + "\", \"" +
           std::string(y) + "\"";
  // The sign is parsed as an int, so "+1" and "-1" pass but "1.0" fails as text that is not wholly
  // consumed.
  if (!ParseNumber(sign, &v->sign) || (v->sign != 1 && v->sign != -1))
    return "a vortex sign must be +1 or -1, not \"" + std::string(sign) + "\"";
  return {};
}

// Always returns at least one part: "" gives one empty part and "a;;b" gives "a", "", "b"; callers
// skip or reject the empty ones.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// The checked result of the command line, filled partly by the parser directly and partly by
// Complete, and all that Generate reads.
struct Options {
  FieldDescription description;
  std::string mapPath;
  std::string rePath;
  std::string imPath;
};

// The command line, declared once: the help text comes from the same declarations.
struct Arguments {
  std::string size;
  std::vector<int> lg;
  bool gauss = false;
  std::vector<std::vector<std::string>> vortex;
  std::string vortices;
};

// Options that need no more than a range or a name check are bound straight into Options; the rest
// land in Arguments for Complete.
void Declare(CLI::App& app, Arguments& a, Options& o) {
  orvanel::cli::UseOwnLabels(app);
  app.description(
      "Writes a sample complex field as an amplitude-phase map and/or as real and imaginary text "
      "tables.");
  app.add_option("--size", a.size, "picture size in samples, 1..65535 each (default 256x256)")
      ->type_name("WxH");
  auto* gauss = app.add_flag("--gauss", a.gauss, "a Gaussian beam (the default)");
  auto* lg = app.add_option("--lg", a.lg,
                            "a Laguerre-Gauss beam of topological charge L (may be negative) "
                            "and radial order P")
                 ->expected(2)
                 ->type_name("L P");
  auto* vortex = app.add_option("--vortex", a.vortex,
                                "a phase vortex at X, Y (0..1 of the width and height) turning "
                                "with SIGN +1 or -1, in a Gaussian envelope; may be repeated")
                     ->expected(3)
                     ->type_name("X Y SIGN");
  auto* vortices =
      app.add_option("--vortices", a.vortices, "several vortices at once: X1,Y1,S1;X2,Y2,S2;...")
          ->type_name("LIST");
  // --vortex and --vortices do not exclude each other: both add to the same vortex list in
  // Complete.
  gauss->excludes(lg)->excludes(vortex)->excludes(vortices);
  lg->excludes(vortex)->excludes(vortices);
  app.add_option("--waist", o.description.waist,
                 "beam waist as a fraction of the larger side (default 0.25)")
      ->check(CLI::Range(kMinWaist, kMaxWaist).description(""))
      ->type_name("W");
  app.add_option("-o", o.mapPath, "write an .apm map, or a complex64 array for a .npy name")
      ->check(orvanel::cli::OutputName())
      ->type_name("FILE");
  auto* re = app.add_option("--re", o.rePath, "write the real part as a text table")
                 ->check(orvanel::cli::OutputName())
                 ->type_name("FILE");
  auto* im = app.add_option("--im", o.imPath,
                            "write the imaginary part as a text table (largest magnitude 1)")
                 ->check(orvanel::cli::OutputName())
                 ->type_name("FILE");
  // The two tables are always requested together, so later code checks only rePath and assumes im
  // is open whenever re is.
  re->needs(im);
  im->needs(re);
  app.footer(
      "The field, as written: pixel (i, j), column i and row j counted down, stands for the\n"
      "point (i + 0.5 - width / 2, j + 0.5 - height / 2) in units of the larger side; W is\n"
      "the 1/e radius of the field (not of the intensity) at the waist, in the same units. The "
      "azimuth is measured from the downward\n"
      "direction, so a charge +L (and a --vortex sign of +1) turns the phase counter-clockwise\n"
      "on screen, as the legend's dislocation does. Laguerre-Gauss modes carry no (-1)^P\n"
      "factor. The brightest sample gets amplitude 255 in a map and magnitude 1 in tables and\n"
      "in a .npy file (-o NAME.npy writes complex64). Tables hold at most 256 x 256 samples.\n"
      "All outputs are written or none; - is standard output.");
}

// What the declarations cannot say: the size's form, the vortices, and that there is an output.
void Complete(const Arguments& a, Options& o) {
  // Runs after parsing succeeded; every failure is thrown as a CLI::ParseError subclass, which
  // main reports with the usage line.
  FieldDescription& d = o.description;
  if (!a.size.empty()) {
    // Splits at the first 'x': "640x480" gives 640 and 480, while "640x" fails as an empty height
    // and "0x5" fails the 1..65535 range.
    const std::size_t x = a.size.find('x');
    if (x == std::string::npos || !ParseNumber(std::string_view(a.size).substr(0, x), &d.width) ||
        !ParseNumber(std::string_view(a.size).substr(x + 1), &d.height) || d.width < 1 ||
        d.width > kMaxSide || d.height < 1 || d.height > kMaxSide)
      throw CLI::ValidationError("--size", "takes WxH, each 1..65535, not \"" + a.size + "\"");
  }
  // The beam starts as Gaussian and is overridden by --lg here or by any vortex at 336; --lg
  // excludes both vortex options, so only one override can apply.
  d.beam = Beam::kGauss;
  if (!a.lg.empty()) {
    d.beam = Beam::kLaguerreGauss;
    // expected(2) on --lg ensures that two integers are present whenever the vector is non-empty.
    d.charge = a.lg[0];
    d.radialOrder = a.lg[1];
    if (d.charge < -kMaxCharge || d.charge > kMaxCharge || d.radialOrder < 0 ||
        d.radialOrder > kMaxRadialOrder)
      throw CLI::ValidationError("--lg", "takes L in -100..100 and P in 0..50");
  }
  for (const std::vector<std::string>& words : a.vortex) {
    Vortex v;
    // expected(3) on --vortex gives each entry exactly three words.
    const std::string problem = ParseVortex(words[0], words[1], words[2], &v);
    if (!problem.empty()) throw CLI::ValidationError("--vortex", problem);
    d.vortices.push_back(v);
  }
  // Splitting an empty string yields one empty item, so with no --vortices the loop adds nothing;
  // a trailing ';' is skipped the same way.
  for (std::string_view item : Split(a.vortices, ';')) {
    if (item.empty()) continue;
    const std::vector<std::string_view> parts = Split(item, ',');
    if (parts.size() != 3)
      throw CLI::ValidationError("--vortices",
                                 "each vortex is X,Y,SIGN, not \"" + std::string(item) + "\"");
    Vortex v;
    const std::string problem = ParseVortex(parts[0], parts[1], parts[2], &v);
    if (!problem.empty()) throw CLI::ValidationError("--vortices", problem);
    d.vortices.push_back(v);
  }
  if (!d.vortices.empty()) d.beam = Beam::kVortices;
  // The count is checked after both sources are merged, so 40 --vortex options plus 30 listed
  // vortices fail together; the error always names --vortex.
  if (d.vortices.size() > kMaxVortices)
    throw CLI::ValidationError("--vortex", "at most " + std::to_string(kMaxVortices) + " vortices");
  // rePath alone decides whether tables are requested, since --re and --im need each other.
  if (o.mapPath.empty() && o.rePath.empty())
    throw CLI::RequiredError("nothing to write: give -o FILE or --re FILE --im FILE");
  // A table's line and number counts wrap at 256 when it is read back.
  if (!o.rePath.empty() && (d.width > kMaxTableSide || d.height > kMaxTableSide))
    throw CLI::ValidationError("--re", "text tables hold at most 256 x 256 samples, not " +
                                           std::to_string(d.width) + " x " +
                                           std::to_string(d.height));
}

// The general format with 17 digits picks fixed or scientific notation and drops trailing zeros,
// as %g does; if to_chars fails, nothing is appended.
void AppendNumber(std::string* line, double value) {
  char buffer[40];
  // to_chars does not follow the locale: the decimal separator is always '.'.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::general, kTableDigits);
  line->append(buffer, ec == std::errc() ? end : buffer);
}

// Prints the failure with the program prefix and returns exit status 1.
int ReportWriteError(const orvanel::Status& failure) {
  std::fprintf(stderr, "%s: %s\n", kProgram, failure.Message().c_str());
  return kExitWriteError;
}

// Every output is streamed row by row into its temporary, so that maps of any size need no more
// than a row of memory; the outputs replace their files only when all of them are complete.
int Generate(const Options& options) {
  // Outputs are opened before any field value is computed, so a bad path fails before the two full
  // passes over the field.
  const FieldDescription& description = options.description;
  orvanel::OutputSet outputs;
  using Id = std::optional<orvanel::OutputSet::OutputId>;
  Id map, npy, re, im;
  // An empty path means that output was not requested and counts as success; the optional id is
  // set only on success, so later tests such as `if (map)` mean "requested and open".
  const auto open = [&outputs](const std::string& path, Id* id) {
    if (path.empty()) return true;
    const orvanel::Result<orvanel::OutputSet::OutputId> opened = outputs.Open(path);
    if (opened) *id = *opened;
    return opened.Ok();
  };
  // -o goes to exactly one of map or npy, chosen by its lower-cased extension.
  const bool asNpy = orvanel::LowerExtension(options.mapPath) == ".npy";
  if (!open(options.mapPath, asNpy ? &npy : &map) || !open(options.rePath, &re) ||
      !open(options.imPath, &im))
    return ReportWriteError(outputs.Failure());

  const FieldModel model(description);
  // Normalising needs the largest magnitude before the first row goes out, so the field is
  // evaluated twice rather than held in memory.
  const double largest = model.MaxMagnitude();
  // A field that is zero everywhere gives scale 0, so tables and .npy get zeros instead of a
  // division by zero; ToSample handles that case itself.
  const double scale = largest > 0.0 ? 1.0 / largest : 0.0;

  const std::size_t width = std::size_t(description.width);
  // Each row buffer is sized only when its output is open, and is empty otherwise.
  std::vector<orvanel::ApSample> samples(map ? width : 0);
  std::vector<std::uint8_t> mapRow(map ? orvanel::kMapSampleBytes * width : 0);
  std::vector<std::complex<float>> npyRow(npy ? width : 0);
  std::string reLine, imLine;
  bool ok = true;
  if (map) {
    const auto header = orvanel::EncodeMapHeader({static_cast<std::uint16_t>(description.width),
                                                  static_cast<std::uint16_t>(description.height)});
    // A failed header write leaves ok false, which stops the row loop before its first iteration.
    ok = outputs.Write(*map, header.data(), header.size()).Ok();
  }
  if (npy) {
    const std::vector<std::uint8_t> header =
        orvanel::EncodeNpyHeader(std::uint64_t(description.height), width, "<c8", false);
    ok = ok && outputs.Write(*npy, header.data(), header.size()).Ok();
  }
  // Testing ok in the condition stops at the first row whose write failed.
  for (int y = 0; ok && y < description.height; ++y) {
    reLine.clear();
    imLine.clear();
    for (int x = 0; x < description.width; ++x) {
      const std::complex<double> value = model.At(x, y);
      // The map takes the raw largest magnitude, so ToSample can scale the brightest pixel to 255.
      if (map) samples[std::size_t(x)] = orvanel::fieldgen::ToSample(value, largest);
      // complex64 as NumPy writes it on this little-endian machine: real, then imaginary float.
      if (npy) npyRow[std::size_t(x)] = std::complex<float>(value * scale);
      if (re) {
        // Columns are separated by single spaces, with no separator before the first or after the
        // last.
        if (x > 0) {
          reLine += ' ';
          imLine += ' ';
        }
        AppendNumber(&reLine, value.real() * scale);
        AppendNumber(&imLine, value.imag() * scale);
      }
    }
    if (map) {
      orvanel::EncodeMapRow(samples.data(), width, mapRow.data());
      // This assignment may replace ok outright, because the loop condition guarantees that ok is
      // true at the start of each row.
      ok = outputs.Write(*map, mapRow.data(), mapRow.size()).Ok();
    }
    if (npy) ok = ok && outputs.Write(*npy, npyRow.data(), npyRow.size() * sizeof npyRow[0]).Ok();
    if (re) {
      // Every table row ends in CRLF, including the last.
      reLine += "\r\n";
      imLine += "\r\n";
      ok = ok && outputs.Write(*re, reLine).Ok() && outputs.Write(*im, imLine).Ok();
    }
  }
  // Commit is reached only when every write succeeded; otherwise no output file is replaced.
  if (!ok || !outputs.Commit()) return ReportWriteError(outputs.Failure());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  orvanel::InstallInterruptCleanup();
  CLI::App app("", kProgram);
  Arguments arguments;
  Options options;
  Declare(app, arguments, options);
  // A returned status means parsing has already finished the run (help or a parse error), and it
  // becomes the exit code.
  if (const std::optional<int> status = orvanel::cli::Parse(app, argc, argv)) return *status;
  try {
    Complete(arguments, options);
  } catch (const CLI::ParseError& e) {
    // Errors from Complete are reported like parse errors, with the usage line, and exit with the
    // usage status.
    std::fprintf(stderr, "%s: %s\n%s\n", kProgram, e.what(), orvanel::cli::UsageLine(app).c_str());
    return orvanel::cli::kExitUsage;
  }
  return Generate(options);
}
