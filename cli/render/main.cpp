// orvanel-render: the batch renderer. It replays what a user does in the window (start with a
// field, pick a view, turn the phase, step the animation, File, Save) and writes the pictures.

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "export/Bmp.h"
#include "field/ByteSource.h"
#include "field/MapFile.h"
#include "viewer/Viewer.h"

namespace {

using namespace orvanel;

constexpr const char* kUsageLine =
    "usage: orvanel-render INPUT [--view intensity|hologram|dynamic|rb|zero|uv|yuv] [--no-re2]\n"
    "                      [--no-im2] [--holx N] [--holy N] [--apply N]... [--frames N]\n"
    "                      [--mathcad] [-o FILE] [--legend FILE] [--save-apm FILE]\n";

constexpr const char* kHelp =
    "Renders a complex optical field as the Orvanel window would show it.\n"
    "\n"
    "INPUT               an amplitude-phase map (.apm), or else the real-part table of a pair\n"
    "                    of Re/Im text tables (the imaginary part is INPUT with the extension "
    ".im)\n"
    "--view V            the view checked after the load: intensity (the default), hologram,\n"
    "                    dynamic, rb, zero, uv or yuv\n"
    "--no-re2, --no-im2  clear the Re2 or Im2 box of the intensity view from the start\n"
    "--holx N, --holy N  fringes of the hologram's reference across the width and height,\n"
    "                    -50..50 (defaults 0 and 20)\n"
    "--apply N           set the phase box to N (clamped to -10..249 and wrapped into one turn)\n"
    "                    and press Apply; repeatable, applied in the order given\n"
    "--frames N          with --view dynamic: N animation frames after the applies\n"
    "--mathcad           read the Re/Im tables in the Mathcad compatibility mode\n"
    "-o FILE             save the field picture as File, Save does: 8-bit grey BMP for the\n"
    "                    intensity and hologram views, 24-bit colour BMP for the others\n"
    "--legend FILE       write the 65 x 65 legend picture as a 24-bit colour BMP\n"
    "--save-apm FILE     write the visible field as an .apm map\n"
    "\n"
    "Exit status: 0 on success, 1 when an input cannot be read or an output not written,\n"
    "2 on a usage error.\n";

struct Options {
  std::string input;
  ViewButton view = ViewButton::Intensity;
  bool viewGiven = false;
  bool re2 = true;
  bool im2 = true;
  int holX = 0;
  int holY = 20;
  std::vector<int> applies;
  std::optional<int> frames;
  bool mathcad = false;
  std::optional<std::string> output;
  std::optional<std::string> legend;
  std::optional<std::string> saveApm;
};

struct UsageError {
  std::string message;
};

std::optional<int> ParseInt(const char* text) {
  int value = 0;
  const char* end = text + std::strlen(text);
  const auto [ptr, ec] = std::from_chars(text, end, value);
  if (ec != std::errc() || ptr != end || ptr == text) return std::nullopt;
  return value;
}

const std::map<std::string, ViewButton>& ViewNames() {
  static const std::map<std::string, ViewButton> names = {
      {"intensity", ViewButton::Intensity}, {"hologram", ViewButton::Hologram},
      {"dynamic", ViewButton::Dynam},       {"rb", ViewButton::FNN},
      {"zero", ViewButton::NulLine},        {"uv", ViewButton::UVcolor},
      {"yuv", ViewButton::YUVcolor}};
  return names;
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  bool haveInput = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) throw UsageError{arg + " needs a value"};
      return argv[++i];
    };
    auto integer = [&](int low, int high) {
      const char* text = value();
      const std::optional<int> n = ParseInt(text);
      if (!n || *n < low || *n > high)
        throw UsageError{arg + " takes a whole number in " + std::to_string(low) + ".." +
                         std::to_string(high) + ", not '" + text + "'"};
      return *n;
    };
    if (arg == "--view") {
      const std::string name = value();
      const auto it = ViewNames().find(name);
      if (it == ViewNames().end()) throw UsageError{"unknown view '" + name + "'"};
      options.view = it->second;
      options.viewGiven = true;
    } else if (arg == "--no-re2") {
      options.re2 = false;
    } else if (arg == "--no-im2") {
      options.im2 = false;
    } else if (arg == "--holx") {
      options.holX = integer(kHolMin, kHolMax);
    } else if (arg == "--holy") {
      options.holY = integer(kHolMin, kHolMax);
    } else if (arg == "--apply") {
      // The spin box clamps whatever is set into its range; the wrap comes after.
      const char* text = value();
      const std::optional<int> n = ParseInt(text);
      if (!n) throw UsageError{"--apply takes a whole number, not '" + std::string(text) + "'"};
      options.applies.push_back(*n);
    } else if (arg == "--frames") {
      options.frames = integer(0, 1000000);
    } else if (arg == "--mathcad") {
      options.mathcad = true;
    } else if (arg == "-o") {
      options.output = value();
    } else if (arg == "--legend") {
      options.legend = value();
    } else if (arg == "--save-apm") {
      options.saveApm = value();
    } else if (!arg.empty() && arg[0] == '-' && arg != "-") {
      throw UsageError{"unknown option " + arg};
    } else if (haveInput) {
      throw UsageError{"more than one INPUT: '" + options.input + "' and '" + arg + "'"};
    } else {
      options.input = arg;
      haveInput = true;
    }
  }
  if (!haveInput) throw UsageError{"no INPUT given"};
  if (options.frames && options.view != ViewButton::Dynam)
    throw UsageError{"--frames needs --view dynamic"};
  return options;
}

bool EndsWithApm(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".apm";
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvanel-render: %s\n", message.c_str());
  return 1;
}

int Run(const Options& options) {
  Viewer viewer;
  // The boxes as the user left them before the field came in.
  viewer.Re2 = options.re2;
  viewer.Im2 = options.im2;
  viewer.HolX = options.holX;
  viewer.HolY = options.holY;
  viewer.CheckBox1 = options.mathcad;

  if (EndsWithApm(options.input)) {
    if (!viewer.FormCreate(options.input)) return Fail(viewer.LastError);
  } else {
    // The user picked this file: it must exist, even though a missing partner table reads empty.
    std::string error;
    if (!FileSource::Open(options.input, &error)) return Fail(error);
    if (!viewer.N1Click([&] { return std::optional<std::string>(options.input); }))
      return Fail(viewer.LastError);
  }

  viewer.SetChecked(options.view);
  for (int n : options.applies) {
    viewer.SetPhaseValue(n);
    viewer.ApllyClick();
  }
  if (options.frames)
    for (int i = 0; i < *options.frames; ++i) viewer.Timer1Timer();

  if (options.output &&
      !viewer.save1Click([&] { return std::optional<std::string>(*options.output); }))
    return Fail(viewer.LastError);
  std::string error;
  if (options.legend &&
      !WriteColourBmp(*options.legend, viewer.Store.LegendRaster, kLegendSize, kLegendSize, &error))
    return Fail(error);
  if (options.saveApm && !SaveFileAtomically(*options.saveApm, EncodeMap(viewer.Store), &error))
    return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsageLine, stdout);
      std::fputs("\n", stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
  Options options;
  try {
    options = ParseArguments(argc, argv);
  } catch (const UsageError& e) {
    std::fprintf(stderr, "orvanel-render: %s\n%s", e.message.c_str(), kUsageLine);
    return 2;
  }
  return Run(options);
}
