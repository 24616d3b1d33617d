// orvanel-render: the batch renderer. It replays what a user does in the window (start with a
// field, pick a view, turn the phase, step the animation, File, Save) and writes the pictures.

#include <cctype>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/common/Arguments.h"
#include "export/Bmp.h"
#include "field/ByteSource.h"
#include "field/MapFile.h"
#include "viewer/Viewer.h"

namespace {

using namespace orvanel;

// The older renderer's values: no scale, vortex, profile or viewport options. Defaults match the
// help text.
struct Options {
  std::string input;
  std::string view = "intensity";
  bool noRe2 = false;
  bool noIm2 = false;
  int holX = 0;
  int holY = 20;
  std::vector<int> applies;
  std::optional<int> frames;
  bool mathcad = false;
  std::optional<std::string> output;
  std::optional<std::string> legend;
  std::optional<std::string> saveApm;
};

void Declare(CLI::App& app, Options& o) {
  cli::UseOwnLabels(app);
  app.description("Renders a complex optical field as the Orvanel window would show it.");
  app.add_option("INPUT", o.input, "the field: see below")->required()->type_name("");
  std::string viewNames;
  // Joins every view's name with "|" for the help; the first gets no separator, so three views A,
  // B, C give "A|B|C".
  for (int i = 0; i < kViewCount; ++i)
    viewNames += (i ? "|" : "") + std::string(ViewName(View(i)));
  app.add_option("--view", o.view, "the view checked after the load (default intensity)")
      ->check(CLI::Validator(
          [](std::string& name) -> std::string {
            // An empty string accepts the name; the check is what lets Run dereference
            // ViewFromName unchecked.
            return ViewFromName(name) ? "" : "unknown view '" + name + "'";
          },
          ""))
      ->type_name(viewNames);
  app.add_flag("--no-re2", o.noRe2, "clear the Re2 box of the intensity view");
  app.add_flag("--no-im2", o.noIm2, "clear the Im2 box of the intensity view");
  app.add_option("--holx", o.holX, "hologram fringes across the width, -50..50 (0)")
      ->check(cli::WholeNumberIn(kHolMin, kHolMax))
      ->type_name("N");
  app.add_option("--holy", o.holY, "hologram fringes down the height, -50..50 (20)")
      ->check(cli::WholeNumberIn(kHolMin, kHolMax))
      ->type_name("N");
  app.add_option("--apply", o.applies, "set the phase box to N and press Apply; repeatable")
      ->type_name("N");
  app.add_option("--frames", o.frames, "with --view dynamic: N animation frames at the end")
      ->check(cli::WholeNumberIn(0, 1000000))
      ->type_name("N");
  app.add_flag("--mathcad", o.mathcad, "read Re/Im tables in the Mathcad compatibility mode");
  app.add_option("-o", o.output, "save the field picture as File, Save does")
      ->check(cli::OutputName())
      ->type_name("FILE");
  app.add_option("--legend", o.legend, "write the 65 x 65 legend picture (colour BMP)")
      ->check(cli::OutputName())
      ->type_name("FILE");
  app.add_option("--save-apm", o.saveApm, "write the visible field as an .apm map")
      ->check(cli::OutputName())
      ->type_name("FILE");
  app.footer(
      "INPUT is an amplitude-phase map (.apm), or else the real-part table of a pair of Re/Im\n"
      "text tables (the imaginary part: INPUT with the extension .im).\n"
      "The phase box clamps --apply to -10..249 and wraps it into one turn; the applies run in\n"
      "the order given. -o writes 8-bit grey BMP for the intensity and hologram views and\n"
      "24-bit colour BMP for the others.\n"
      "\n"
      "Exit status: 0 on success, 1 when an input cannot be read or an output not written,\n"
      "2 on a usage error.");
}

// Case-insensitive test of the last four characters: "F.APM" is true, "apm" (too short) is false.
// The unsigned char cast keeps tolower defined for bytes above 127.
bool EndsWithApm(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".apm";
}

// Prints the prefixed message and returns exit status 1.
int Fail(const std::string& message) {
  std::fprintf(stderr, "orvanel-render: %s\n", message.c_str());
  return 1;
}

// Replays the window in order: the boxes before the load, the load, the view, each Apply, the
// timer ticks, then the outputs. Each output is written only after the one before it succeeds, and
// a failure stops the rest.
int Run(const Options& options) {
  Viewer viewer;
  // The boxes as the user left them before the field came in.
  viewer.Re2 = !options.noRe2;
  viewer.Im2 = !options.noIm2;
  viewer.HolX = options.holX;
  viewer.HolY = options.holY;
  viewer.CheckBox1 = options.mathcad;

  // The input kind is chosen by name alone: .apm opens as a map, anything else as the real-part
  // table of a pair.
  if (EndsWithApm(options.input)) {
    if (!viewer.FormCreate(options.input)) return Fail(viewer.LastError);
  } else {
    // The user picked this file: it must exist, even though a missing partner table reads empty.
    std::string error;
    // Opened only to prove the chosen file exists; a missing partner table still reads as empty.
    if (!FileSource::Open(options.input, &error)) return Fail(error);
    if (!viewer.N1Click([&] { return std::optional<std::string>(options.input); }))
      return Fail(viewer.LastError);
  }

  viewer.SetChecked(*ViewFromName(options.view));
  // Each value is put in the phase box and Apply is pressed, in command-line order, so later
  // applies act on the result of earlier ones.
  for (int n : options.applies) {
    viewer.SetPhaseValue(n);
    viewer.ApllyClick();
  }
  // Each timer tick advances the dynamic animation by one frame. An absent --frames gives none.
  if (options.frames)
    for (int i = 0; i < *options.frames; ++i) viewer.Timer1Timer();

  // The callback plays the save dialog and returns the -o path.
  if (options.output &&
      !viewer.save1Click([&] { return std::optional<std::string>(*options.output); }))
    return Fail(viewer.LastError);
  std::string error;
  if (options.legend &&
      !WriteColourBmp(*options.legend, viewer.Rasters.LegendRaster, kLegendSize, kLegendSize,
                      &error))
    return Fail(error);
  // The map is encoded from the viewer's store and written through SaveFileAtomically.
  if (options.saveApm && !SaveFileAtomically(*options.saveApm, EncodeMap(viewer.Store), &error))
    return Fail(error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("", "orvanel-render");
  Options options;
  Declare(app, options);
  if (const std::optional<int> status = cli::Parse(app, argc, argv)) return *status;
  // The only cross-option check: --frames is accepted only with the dynamic view, and otherwise
  // gives the usage status.
  if (options.frames && options.view != "dynamic") {
    std::fprintf(stderr, "orvanel-render: --frames needs --view dynamic\n%s\n",
                 cli::UsageLine(app).c_str());
    return cli::kExitUsage;
  }
  return Run(options);
}
