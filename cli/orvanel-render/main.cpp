// orvanel-render: the batch renderer. It replays what a user does in the window (start with a
// field, pick a view, turn the phase, step the animation, File, Save) and writes the pictures.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Vortices.h"
#include "cli/common/Arguments.h"
#include "export/Bmp.h"
#include "export/Picture.h"
#include "formats/ByteSource.h"
#include "formats/FieldFiles.h"
#include "formats/FieldList.h"
#include "formats/Printable.h"
#include "formats/map/MapFile.h"
#include "formats/tables/ReImImport.h"
#include "platform/InterruptCleanup.h"
#include "platform/SafeWrite.h"
#include "viewer/Batch.h"
#include "viewer/Viewer.h"

namespace {

using namespace orvanel;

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
  std::string variable;
  std::uint64_t frame = 0;
  std::optional<std::string> vortices;
  VortexThreshold threshold;
  bool markVortices = false;
  bool list = false;
};

void Declare(CLI::App& app, Options& o) {
  cli::UseOwnLabels(app);
  app.description("Renders a complex optical field as the Orvanel window would show it.");
  app.add_option("INPUT", o.input, "the field: see below")->required()->type_name("");
  const std::string viewNames = ViewNames("|");
  app.add_option("--view", o.view, "the view checked after the load (default intensity)")
      ->check(CLI::Validator(
          [](std::string& name) -> std::string {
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
  app.add_option("--var", o.variable,
                 "the array of an .npz, variable of a .mat or dataset of an HDF5 file to show")
      ->type_name("NAME");
  app.add_option("-o", o.output, "save the field picture as File, Save does (- : stdout)")
      ->check(cli::OutputName())
      ->type_name("FILE");
  app.add_option("--legend", o.legend, "write the 65 x 65 legend picture in colour")
      ->check(cli::OutputName())
      ->type_name("FILE");
  app.add_option("--save-apm", o.saveApm, "write the visible field as an .apm map")
      ->check(cli::OutputName())
      ->type_name("FILE");
  app.add_option("--vortices", o.vortices, "write the field's vortices as CSV")
      ->check(cli::OutputName())
      ->type_name("FILE");
  // --dark is the name the threshold had when it judged darkness; it reads the same text.
  for (const char* name : {"--min-amplitude", "--dark"}) {
    const std::string option = name;
    auto* added = app.add_option_function<std::string>(
        option,
        [&o, option](const std::string& text) {
          std::string error;
          if (!ParseVortexThreshold(text, &o.threshold, &error))
            throw CLI::ValidationError(option, error);
        },
        option == "--dark" ? "the same as --min-amplitude"
                           : "drop vortices whose cell's brightest corner is below F times the "
                             "largest amplitude within W/2 samples (0: keep all; W 11)");
    added->type_name("F[,W]");
  }
  app.add_flag("--mark-vortices", o.markVortices, "draw the vortex marks into the saved picture");
  app.add_option("--frame", o.frame, "the frame of a stack (a 3-D array, a TIFF's pages) to show")
      ->type_name("K");
  app.add_flag("--list", o.list, "print the arrays INPUT holds and do nothing else");
  app.footer(
      "INPUT is a field file: a NumPy array (.npy, or an .npz archive), a MATLAB file (.mat), an\n"
      "HDF5 file (.h5, .hdf5, .nxs) or a greyscale TIFF or PNG frame (the value is the\n"
      "amplitude, the phase 0), known by its first bytes whatever its name, or an\n"
      "amplitude-phase map (.apm); a colour picture, a PDF or gzip file is refused. Any other\n"
      "file is the real-part table of a pair of Re/Im text tables (the imaginary part: INPUT\n"
      "with the extension .im).\n"
      "The phase box clamps --apply to -10..249 and wraps it into one turn; the applies run in\n"
      "the order given. -o writes 8-bit grey for the intensity and hologram views and 24-bit\n"
      "colour for the others, as PNG for a name ending in .png and as BMP otherwise; a name\n"
      "without an extension that names no file yet gets .bmp. --legend is a colour BMP or PNG by\n"
      "its name.\n"
      "An output named - goes to standard output. The outputs are written all or none.\n"
      "--vortices writes x,y,charge,map_x,map_y: each vortex's centre on the display grid and in\n"
      "the input's own samples, to 0.001 of a sample, sorted by y then x. Each cell of four\n"
      "samples counts the phase winding around it; cells are summed only where the samples do\n"
      "not resolve the phase: around samples of amplitude 0, along lines of zeros (dark rings),\n"
      "and in high-order cores, which count as one vortex of their charge.\n"
      "--mark-vortices saves the picture in colour, with green (+) and magenta (-) rings.\n"
      "--list prints one line per array of an .npy, .npz, .mat or HDF5 file, its fields\n"
      "separated by tabs: the name (a dataset's path from /), the size (rows x columns ..., or\n"
      "scalar), the type, and \"field\" for an array --var can show (2-D, of a shown type, at\n"
      "least 2 x 2), else \"-\".\n"
      "--frame K shows frame K (from 0) of a stack of fields: a 3-D .npy array in C order\n"
      "(frames x rows x columns), a 3-D HDF5 dataset named with --var, the pages of a TIFF;\n"
      "only that frame's shown samples are read.\n"
      "\n"
      "Exit status: 0 on success, 1 when an input cannot be read or an output not written,\n"
      "2 on a usage error.");
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "orvanel-render: %s\n", message.c_str());
  return 1;
}

// --list: the arrays of the file, as the window's chooser shows them.
int ListArrays(const std::string& input) {
  const Result<Reading> reading = ReadingFor(input, UnknownContent::kTables);
  if (!reading) return Fail(reading.Failure().Message());
  FileKind kind;
  switch (*reading) {
    case Reading::kNpy:
      kind = FileKind::kNpy;
      break;
    case Reading::kNpz:
      kind = FileKind::kNpz;
      break;
    case Reading::kMat:
      kind = FileKind::kMatlab;
      break;
    case Reading::kHdf5:
      kind = FileKind::kHdf5;
      break;
    default:
      return Fail(input +
                  " holds one field and no list of arrays; --list lists .npy, .npz, .mat "
                  "and HDF5 files");
  }
  std::vector<FieldEntry> entries;
  if (Status listed = ListFields(input, kind, &entries); !listed) return Fail(listed.Message());
  std::string text;
  for (const FieldEntry& e : entries)
    text += Printable(e.name) + "\t" + (e.dims.empty() ? "scalar" : SizeText(e.dims)) + "\t" +
            Printable(e.type) + "\t" + (e.isField ? "field" : "-") + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the list to standard output");
}

// What a user does in the window: the boxes as they were left before the field came in, the
// load, the view, the applies and the frames.
int Replay(const Options& options, Viewer& viewer) {
  BatchSteps steps;
  steps.view = *ViewFromName(options.view);
  steps.re2 = !options.noRe2;
  steps.im2 = !options.noIm2;
  steps.holX = options.holX;
  steps.holY = options.holY;
  steps.applies = options.applies;
  steps.frames = options.frames.value_or(0);
  SetBoxes(viewer, steps);
  viewer.SetMathcadMode(options.mathcad);
  viewer.SetFieldVariable(options.variable);
  viewer.SetFieldFrame(options.frame);
  viewer.SetVortexRule(options.threshold);

  // The input's first bytes decide how it is read; a file they tell nothing of is read by its
  // name, and one without a field's name is the real-part table of a pair.
  const Result<Reading> reading = ReadingFor(options.input, UnknownContent::kTables);
  if (reading && *reading == Reading::kTables) {
    // The user names the real-part table: it must be there, although a missing imaginary part
    // reads as empty (the window reads a missing real part as empty too, with a note).
    const std::string real =
        options.mathcad ? options.input : FindTableFile(ReplaceExtension(options.input, ".re"));
    if (const auto table = FileSource::Open(real); !table) return Fail(table.Failure().Message());
    if (!viewer.OpenTables([&] { return std::optional<std::string>(options.input); }))
      return Fail(viewer.LastError());
  } else if (!viewer.Start(options.input, UnknownContent::kTables)) {
    return Fail(viewer.LastError());
  }
  if (!viewer.LastNote().empty())
    std::fprintf(stderr, "orvanel-render: note: %s\n", viewer.LastNote().c_str());

  RunSteps(viewer, steps);
  return 0;
}

// Every output goes to its temporary first; they replace their files only when all are complete.
int WriteOutputs(const Options& options, Viewer& viewer) {
  OutputSet outputs;
  struct Pending {
    std::string path;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Pending> pending;
  if (options.output) {
    const std::string name = WithDefaultExtension(*options.output, "bmp");
    Pending p{name, {}};
    if (Status encoded =
            viewer.EncodeFieldPicture(PictureFormatFor(name), &p.bytes, options.markVortices);
        !encoded)
      return Fail(encoded.About(name).Message());
    pending.push_back(std::move(p));
  }
  if (options.legend) {
    Pending p{*options.legend, {}};
    if (Status encoded = EncodeColourPicture(PictureFormatFor(p.path), viewer.Rasters().legend,
                                             kLegendSize, kLegendSize, &p.bytes);
        !encoded)
      return Fail(encoded.About(p.path).Message());
    pending.push_back(std::move(p));
  }
  if (options.saveApm) pending.push_back({*options.saveApm, EncodeMap(viewer.Store())});
  if (options.vortices) {
    const std::string csv = VortexCsv(viewer);
    pending.push_back({*options.vortices, std::vector<std::uint8_t>(csv.begin(), csv.end())});
  }

  for (const Pending& p : pending) {
    const Result<OutputSet::OutputId> id = outputs.Open(p.path);
    if (!id || !outputs.Write(*id, p.bytes)) return Fail(outputs.Failure().Message());
  }
  if (!outputs.Commit()) return Fail(outputs.Failure().Message());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("", "orvanel-render");
  Options options;
  Declare(app, options);
  if (const std::optional<int> status = cli::Parse(app, argc, argv)) return *status;
  if (options.frames && options.view != "dynamic") {
    std::fprintf(stderr, "orvanel-render: --frames needs --view dynamic\n%s\n",
                 cli::UsageLine(app).c_str());
    return cli::kExitUsage;
  }
  if (options.list) return ListArrays(options.input);
  InstallInterruptCleanup();
  const auto viewer = std::make_unique<Viewer>();
  if (const int status = Replay(options, *viewer)) return status;
  const int status = WriteOutputs(options, *viewer);
  // Every output is complete and in place (or refused, with nothing left behind). The process
  // ends here rather than unwinding: giving back the viewer's huge page and running the
  // library's destructors one by one cost about a tenth of a whole run, and the system
  // takes it all back at once.
  std::fflush(nullptr);
  std::_Exit(status);
}
