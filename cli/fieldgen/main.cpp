// orvanel-field: writes sample optical fields as amplitude-phase maps (.apm) and as Re/Im text
// tables, row by row, so that maps of any size are written without holding them in memory.

#include <sys/stat.h>

#include <cerrno>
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
#include "cli/fieldgen/FieldModel.h"
#include "field/MapFile.h"

namespace {

using orvanel::fieldgen::Beam;
using orvanel::fieldgen::FieldDescription;
using orvanel::fieldgen::FieldModel;
using orvanel::fieldgen::Vortex;

// kMaxSide is 65535, so each side fits the two bytes that Generate writes into the map header.
constexpr const char* kProgram = "orvanel-field";
constexpr int kMaxSide = 65535;
constexpr int kMaxCharge = 100;
constexpr int kMaxRadialOrder = 50;
constexpr double kMinWaist = 0.01;
constexpr double kMaxWaist = 10.0;
constexpr std::size_t kMaxVortices = 64;
constexpr int kExitWriteError = 1;
constexpr std::size_t kWriteBuffer = std::size_t(1) << 20;
// Seventeen significant digits are enough for a double to be read back as the same value.
constexpr int kTableDigits = 17;

template <class Number>
bool ParseNumber(std::string_view text, Number* value) {
  // from_chars does not accept a leading '+', so one is removed here; this lets a vortex sign be
  // written as +1.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// A vortex from its three words X, Y (0..1 of the width and height) and SIGN (+1 or -1); the
// reason when they do not make one.
std::string ParseVortex(std::string_view x, std::string_view y, std::string_view sign, Vortex* v) {
  // The range test is written as a negation, so a NaN that from_chars reads fails it, just as an
  // out-of-range number does.
  if (!ParseNumber(x, &v->x) || !ParseNumber(y, &v->y) || !(v->x >= 0.0 && v->x <= 1.0) ||
      !(v->y >= 0.0 && v->y <= 1.0))
    return "a vortex position must be a number in 0..1, not \"" + std::string(x) + "\", \"" +
           std::string(y) + "\"";
  if (!ParseNumber(sign, &v->sign) || (v->sign != 1 && v->sign != -1))
    return "a vortex sign must be +1 or -1, not \"" + std::string(sign) + "\"";
  return {};
}

// Always returns at least one part. Empty text gives one empty part, and "a;;b;" gives "a", "",
// "b" and "". Callers must skip the empty parts.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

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
  // --vortex and --vortices do not exclude each other, so both can be given; Complete appends both
  // lists to one set of vortices.
  gauss->excludes(lg)->excludes(vortex)->excludes(vortices);
  lg->excludes(vortex)->excludes(vortices);
  app.add_option("--waist", o.description.waist,
                 "beam waist as a fraction of the larger side (default 0.25)")
      ->check(CLI::Range(kMinWaist, kMaxWaist).description(""))
      ->type_name("W");
  app.add_option("-o", o.mapPath, "write an .apm map (largest magnitude -> amplitude 255)")
      ->check(orvanel::cli::OutputName())
      ->type_name("FILE");
  auto* re = app.add_option("--re", o.rePath, "write the real part as a text table")
                 ->check(orvanel::cli::OutputName())
                 ->type_name("FILE");
  auto* im = app.add_option("--im", o.imPath,
                            "write the imaginary part as a text table (largest magnitude 1)")
                 ->check(orvanel::cli::OutputName())
                 ->type_name("FILE");
  // Because each of --re and --im needs the other, Complete and Generate only have to test rePath
  // to know that both tables are wanted.
  re->needs(im);
  im->needs(re);
}

// What the declarations cannot say: the size's form, the vortices, and that there is an output.
void Complete(const Arguments& a, Options& o) {
  FieldDescription& d = o.description;
  if (!a.size.empty()) {
    const std::size_t x = a.size.find('x');
    // Splits at the first 'x': "640x480" gives 640 by 480. "640x" fails because its second part is
    // empty, and "0x10" fails on the width check.
    if (x == std::string::npos ||
        !ParseNumber(std::string_view(a.size).substr(0, x), &d.width) ||
        !ParseNumber(std::string_view(a.size).substr(x + 1), &d.height) || d.width < 1 ||
        d.width > kMaxSide || d.height < 1 || d.height > kMaxSide)
      throw CLI::ValidationError("--size", "takes WxH, each 1..65535, not \"" + a.size + "\"");
  }
  // Gauss is set first. Only a non-empty --lg or a vortex list can replace it, because --gauss
  // excludes both.
  d.beam = Beam::kGauss;
  if (!a.lg.empty()) {
    d.beam = Beam::kLaguerreGauss;
    // Reading indices 0 and 1 relies on expected(2) in Declare.
    d.charge = a.lg[0];
    d.radialOrder = a.lg[1];
    if (d.charge < -kMaxCharge || d.charge > kMaxCharge || d.radialOrder < 0 ||
        d.radialOrder > kMaxRadialOrder)
      throw CLI::ValidationError("--lg", "takes L in -100..100 and P in 0..50");
  }
  for (const std::vector<std::string>& words : a.vortex) {
    Vortex v;
    const std::string problem = ParseVortex(words[0], words[1], words[2], &v);
    if (!problem.empty()) throw CLI::ValidationError("--vortex", problem);
    d.vortices.push_back(v);
  }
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
  // The limit counts the vortices from --vortex and --vortices together, after both have been
  // merged. The message names --vortex in either case.
  if (d.vortices.size() > kMaxVortices)
    throw CLI::ValidationError("--vortex", "at most " + std::to_string(kMaxVortices) +
                                               " vortices");
  // Asks for at least one output. Checking rePath alone is enough here, because --re cannot come
  // without --im.
  if (o.mapPath.empty() && o.rePath.empty())
    throw CLI::RequiredError("nothing to write: give -o FILE or --re FILE --im FILE");
}

// An output file written through a large buffer; the first failure is kept for the message.
class Output {
 public:
  // A failed open leaves file_ null and keeps the reason, so Opened reports false and Error can be
  // printed.
  explicit Output(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) {
      error_ = std::strerror(errno);
      return;
    }
    struct stat st {};
    // Only a regular file of ours is removed after a failure, never a device or a pipe.
    regular_ = ::fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode);
    // setvbuf must come before any write to the stream. Each write then goes through the one 1 MiB
    // buffer.
    std::setvbuf(file_, nullptr, _IOFBF, kWriteBuffer);
  }
  ~Output() {
    if (file_) std::fclose(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(const void* data, std::size_t size) {
    // After the first failure, later writes are dropped, so error_ keeps the reason for that first
    // failure.
    if (!file_ || !error_.empty()) return;
    if (std::fwrite(data, 1, size, file_) != size) error_ = std::strerror(errno);
  }
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Closes the file; true when every byte reached it.
  bool Finish() {
    if (file_) {
      // fclose flushes what is still buffered, so a full disk may only show up here. That error is
      // kept only if no earlier one was recorded.
      if (std::fclose(file_) != 0 && error_.empty()) error_ = std::strerror(errno);
      file_ = nullptr;
    }
    return error_.empty();
  }
  // Closes the file and removes it when it is a regular file, so that no half-written output
  // is left behind.
  void Discard() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    if (regular_) std::remove(path_.c_str());
    regular_ = false;
  }
  bool Opened() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }
  const std::string& Error() const { return error_; }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
  bool regular_ = false;
  std::string error_;
};

// Writes in general format at 17 digits, so 0.1 is written as 0.10000000000000001. If to_chars
// fails, nothing is appended.
void AppendNumber(std::string* line, double value) {
  char buffer[40];
  // to_chars does not follow the locale: the decimal separator is always '.'.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                       std::chars_format::general, kTableDigits);
  line->append(buffer, ec == std::errc() ? end : buffer);
}

int ReportWriteError(const Output& out) {
  std::fprintf(stderr, "%s: cannot write %s: %s\n", kProgram, out.Path().c_str(),
               out.Error().c_str());
  return kExitWriteError;
}

// Returns 0 on success or kExitWriteError. Every output is opened before any sample is computed.
// If one cannot be opened, all the outputs are discarded and only that one is reported.
int Generate(const Options& options) {
  const FieldDescription& description = options.description;
  std::vector<std::unique_ptr<Output>> outputs;
  Output* map = nullptr;
  Output* re = nullptr;
  Output* im = nullptr;
  // The vector owns the outputs. The raw pointers, null when an output is not wanted, decide for
  // each sample what gets written.
  if (!options.mapPath.empty()) map = outputs.emplace_back(new Output(options.mapPath)).get();
  if (!options.rePath.empty()) {
    re = outputs.emplace_back(new Output(options.rePath)).get();
    im = outputs.emplace_back(new Output(options.imPath)).get();
  }
  for (const std::unique_ptr<Output>& out : outputs) {
    if (!out->Opened()) {
      for (const std::unique_ptr<Output>& other : outputs) other->Discard();
      return ReportWriteError(*out);
    }
  }

  const FieldModel model(description);
  // Normalising needs the largest magnitude before the first row goes out, so the field is
  // evaluated twice rather than held in memory.
  const double largest = model.MaxMagnitude();
  // A field that is zero everywhere gives a scale of 0, so the tables hold zeros instead of
  // dividing by zero. Otherwise the largest magnitude becomes 1.
  const double scale = largest > 0.0 ? 1.0 / largest : 0.0;

  std::vector<std::uint8_t> mapRow;
  std::string reLine, imLine;
  if (map) {
    // Width and height are each written low byte first, so a width of 300 is written as 44, 1.
    const std::uint8_t header[orvanel::kMapHeaderBytes] = {
        static_cast<std::uint8_t>(description.width & 0xFF),
        static_cast<std::uint8_t>(description.width >> 8),
        static_cast<std::uint8_t>(description.height & 0xFF),
        static_cast<std::uint8_t>(description.height >> 8)};
    map->Write(header, sizeof header);
    // Each sample takes two bytes, amplitude then phase, so a row of width W is 2W bytes.
    mapRow.resize(2 * std::size_t(description.width));
  }
  for (int y = 0; y < description.height; ++y) {
    reLine.clear();
    imLine.clear();
    for (int x = 0; x < description.width; ++x) {
      const std::complex<double> value = model.At(x, y);
      if (map) {
        const orvanel::ApSample s = orvanel::fieldgen::ToSample(value, largest);
        mapRow[2 * std::size_t(x)] = s.amplitude;
        mapRow[2 * std::size_t(x) + 1] = s.phase;
      }
      if (re) {
        // Numbers are separated by single spaces, with no trailing space. Lines end in "\r\n", and
        // fopen's "wb" writes that ending unchanged.
        if (x > 0) {
          reLine += ' ';
          imLine += ' ';
        }
        AppendNumber(&reLine, value.real() * scale);
        AppendNumber(&imLine, value.imag() * scale);
      }
    }
    if (map) map->Write(mapRow.data(), mapRow.size());
    if (re) {
      reLine += "\r\n";
      imLine += "\r\n";
      re->Write(reLine);
      im->Write(imLine);
    }
  }

  // Every output is finished, even after a failure, so each one gets closed. Only the first
  // failure is reported. Then every output is removed, including the ones that were written in
  // full.
  int status = 0;
  for (const std::unique_ptr<Output>& out : outputs) {
    if (!out->Finish() && status == 0) status = ReportWriteError(*out);
  }
  if (status != 0)
    for (const std::unique_ptr<Output>& out : outputs) out->Discard();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("", kProgram);
  Arguments arguments;
  Options options;
  Declare(app, arguments, options);
  // A status here means the help was printed (0) or a usage error was reported (kExitUsage).
  if (const std::optional<int> status = orvanel::cli::Parse(app, argc, argv)) return *status;
  try {
    // Errors thrown by Complete are printed in the same form as those from Parse, with the usage
    // line added.
    Complete(arguments, options);
  } catch (const CLI::ParseError& e) {
    std::fprintf(stderr, "%s: %s\n%s\n", kProgram, e.what(),
                 orvanel::cli::UsageLine(app).c_str());
    return orvanel::cli::kExitUsage;
  }
  return Generate(options);
}
