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

#include "cli/fieldgen/FieldModel.h"
#include "field/MapFile.h"

namespace {

using orvanel::fieldgen::Beam;
using orvanel::fieldgen::FieldDescription;
using orvanel::fieldgen::FieldModel;
using orvanel::fieldgen::Vortex;

constexpr const char* kProgram = "orvanel-field";
constexpr int kMaxSide = 65535;
constexpr int kMaxCharge = 100;
constexpr int kMaxRadialOrder = 50;
constexpr double kMinWaist = 0.01;
constexpr double kMaxWaist = 10.0;
constexpr std::size_t kMaxVortices = 64;
constexpr int kExitWriteError = 1;
constexpr int kExitUsage = 2;
constexpr std::size_t kWriteBuffer = std::size_t(1) << 20;
constexpr int kTableDigits = 17;

constexpr const char* kUsageLine =
    "usage: orvanel-field [--size WxH] [--lg L P | --gauss | --vortex X Y SIGN ... | "
    "--vortices X,Y,S;...] [--waist W] [-o FILE.apm] [--re FILE --im FILE]";

void PrintHelp() {
  std::printf(
      "%s\n\n"
      "Writes a sample complex field as an amplitude-phase map and/or as real and imaginary\n"
      "text tables.\n\n"
      "  --size WxH           picture size in samples, 1..65535 each (default 256x256)\n"
      "  --gauss              a Gaussian beam (the default)\n"
      "  --lg L P             a Laguerre-Gauss beam of topological charge L (may be negative)\n"
      "                       and radial order P\n"
      "  --vortex X Y SIGN    a phase vortex at X, Y (0..1 of the width and height) turning\n"
      "                       with SIGN +1 or -1, in a Gaussian envelope; may be repeated\n"
      "  --vortices LIST      several vortices at once: X1,Y1,S1;X2,Y2,S2;...\n"
      "  --waist W            beam waist as a fraction of the larger side (default 0.25)\n"
      "  -o FILE              write an .apm map (largest magnitude -> amplitude 255)\n"
      "  --re FILE --im FILE  write the real and imaginary parts as text tables\n"
      "                       (largest magnitude 1)\n"
      "  --help               show this text\n",
      kUsageLine);
}

struct UsageError {
  std::string problem;
};

template <class Number>
bool ParseNumber(std::string_view text, Number* value) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, *value);
  return ec == std::errc() && ptr == end && !text.empty();
}

int ParseInt(std::string_view text, const char* what, int low, int high) {
  int value = 0;
  if (!ParseNumber(text, &value) || value < low || value > high)
    throw UsageError{std::string(what) + " must be a whole number " + std::to_string(low) + ".." +
                     std::to_string(high) + ", not \"" + std::string(text) + "\""};
  return value;
}

double ParseDouble(std::string_view text, const char* what, double low, double high) {
  double value = 0.0;
  if (!ParseNumber(text, &value) || !(value >= low && value <= high))
    throw UsageError{std::string(what) + " must be a number in " + std::to_string(low) + ".." +
                     std::to_string(high) + ", not \"" + std::string(text) + "\""};
  return value;
}

Vortex ParseVortex(std::string_view x, std::string_view y, std::string_view sign) {
  Vortex v;
  v.x = ParseDouble(x, "a vortex position", 0.0, 1.0);
  v.y = ParseDouble(y, "a vortex position", 0.0, 1.0);
  int s = 0;
  if (!ParseNumber(sign, &s) || (s != 1 && s != -1))
    throw UsageError{"a vortex sign must be +1 or -1, not \"" + std::string(sign) + "\""};
  v.sign = s;
  return v;
}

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
  bool help = false;
};

Options ParseOptions(int argc, char** argv) {
  Options options;
  std::optional<Beam> beam;
  auto chooseBeam = [&](Beam b, const char* option) {
    if (beam && *beam != b) throw UsageError{std::string(option) + " names a second kind of beam"};
    beam = b;
  };
  int i = 1;
  auto next = [&](const char* option) -> std::string_view {
    if (i + 1 >= argc) throw UsageError{std::string(option) + " needs a value"};
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--size") {
      const std::string_view size = next("--size");
      const std::size_t x = size.find('x');
      if (x == std::string_view::npos) throw UsageError{"--size takes WxH, e.g. 256x256"};
      options.description.width = ParseInt(size.substr(0, x), "the width", 1, kMaxSide);
      options.description.height = ParseInt(size.substr(x + 1), "the height", 1, kMaxSide);
    } else if (arg == "--lg") {
      chooseBeam(Beam::kLaguerreGauss, "--lg");
      options.description.charge = ParseInt(next("--lg"), "the charge L", -kMaxCharge, kMaxCharge);
      options.description.radialOrder =
          ParseInt(next("--lg"), "the radial order P", 0, kMaxRadialOrder);
    } else if (arg == "--gauss") {
      chooseBeam(Beam::kGauss, "--gauss");
    } else if (arg == "--vortex") {
      chooseBeam(Beam::kVortices, "--vortex");
      const std::string_view x = next("--vortex");
      const std::string_view y = next("--vortex");
      options.description.vortices.push_back(ParseVortex(x, y, next("--vortex")));
    } else if (arg == "--vortices") {
      chooseBeam(Beam::kVortices, "--vortices");
      for (std::string_view item : Split(next("--vortices"), ';')) {
        if (item.empty()) continue;
        const std::vector<std::string_view> parts = Split(item, ',');
        if (parts.size() != 3)
          throw UsageError{"each vortex of --vortices is X,Y,SIGN, not \"" + std::string(item) +
                           "\""};
        options.description.vortices.push_back(ParseVortex(parts[0], parts[1], parts[2]));
      }
    } else if (arg == "--waist") {
      options.description.waist = ParseDouble(next("--waist"), "the waist", kMinWaist, kMaxWaist);
    } else if (arg == "-o") {
      options.mapPath = next("-o");
    } else if (arg == "--re") {
      options.rePath = next("--re");
    } else if (arg == "--im") {
      options.imPath = next("--im");
    } else {
      throw UsageError{"unknown option \"" + std::string(arg) + "\""};
    }
  }
  if (options.help) return options;
  options.description.beam = beam.value_or(Beam::kGauss);
  if (options.description.vortices.size() > kMaxVortices)
    throw UsageError{"at most " + std::to_string(kMaxVortices) + " vortices"};
  if (options.rePath.empty() != options.imPath.empty())
    throw UsageError{"--re and --im go together"};
  if (options.mapPath.empty() && options.rePath.empty())
    throw UsageError{"nothing to write: give -o FILE or --re FILE --im FILE"};
  return options;
}

// An output file written through a large buffer; the first failure is kept for the message.
class Output {
 public:
  explicit Output(std::string path) : path_(std::move(path)) {
    file_ = std::fopen(path_.c_str(), "wb");
    if (!file_) {
      error_ = std::strerror(errno);
      return;
    }
    struct stat st {};
    // Only a regular file of ours is removed after a failure, never a device or a pipe.
    regular_ = ::fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode);
    std::setvbuf(file_, nullptr, _IOFBF, kWriteBuffer);
  }
  ~Output() {
    if (file_) std::fclose(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(const void* data, std::size_t size) {
    if (!file_ || !error_.empty()) return;
    if (std::fwrite(data, 1, size, file_) != size) error_ = std::strerror(errno);
  }
  void Write(std::string_view text) { Write(text.data(), text.size()); }
  // Closes the file; true when every byte reached it.
  bool Finish() {
    if (file_) {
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

int Generate(const Options& options) {
  const FieldDescription& description = options.description;
  std::vector<std::unique_ptr<Output>> outputs;
  Output* map = nullptr;
  Output* re = nullptr;
  Output* im = nullptr;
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
  const double scale = largest > 0.0 ? 1.0 / largest : 0.0;

  std::vector<std::uint8_t> mapRow;
  std::string reLine, imLine;
  if (map) {
    const std::uint8_t header[orvanel::kMapHeaderBytes] = {
        static_cast<std::uint8_t>(description.width & 0xFF),
        static_cast<std::uint8_t>(description.width >> 8),
        static_cast<std::uint8_t>(description.height & 0xFF),
        static_cast<std::uint8_t>(description.height >> 8)};
    map->Write(header, sizeof header);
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
  Options options;
  try {
    options = ParseOptions(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "%s: %s\n%s\n", kProgram, e.problem.c_str(), kUsageLine);
    return kExitUsage;
  }
  if (options.help) {
    PrintHelp();
    return 0;
  }
  return Generate(options);
}
