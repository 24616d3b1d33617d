// orvanel-render: the batch renderer. It replays what a user does in the window (start with a
// field, pick a view, turn the phase, step the animation, File, Save) and writes the pictures.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/Profile.h"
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
#include "viewer/InputVortices.h"
#include "viewer/ProfileInput.h"
#include "viewer/Viewer.h"

namespace {

using namespace orvanel;

// Every value the command line can set, bound by reference in Declare. The defaults are the ones
// the help text states. A zero profileSamples, a default extras and an empty optional all mean
// "not given", and main's cross-option checks rely on that.
struct Options {
  std::string input;
  std::string view = "intensity";
  bool noRe2 = false;
  bool noIm2 = false;
  int holX = 0;
  int holY = 20;
  std::string scale = "linear";
  double dbRange = kDbRangeDefault;
  double gamma = kGammaDefault;
  std::vector<int> applies;
  std::optional<int> frames;
  bool mathcad = false;
  std::optional<std::string> output;
  std::optional<std::string> legend;
  std::optional<std::string> saveApm;
  std::string variable;
  std::uint64_t frame = 0;
  bool framesAll = false;
  bool stackScale = false;
  std::optional<std::string> vortices;
  VortexThreshold threshold;
  bool markVortices = false;
  std::optional<ProfileLine> profile;
  std::optional<std::string> profileOut;
  // Zero only when --profile-samples is absent, because its check accepts 1 and up; main tests it
  // against 0 to tell whether it was given.
  std::int64_t profileSamples = 0;
  bool profileNearest = false;
  Viewport viewport;
  bool list = false;
  PictureExtras extras;
};

// The callbacks and bindings registered here write into o while cli::Parse runs, so o must outlive
// the parse. A callback that throws CLI::ValidationError makes the parse report a usage error.
void Declare(CLI::App& app, Options& o) {
  cli::UseOwnLabels(app);
  app.description("Renders a complex optical field as the Orvanel window would show it.");
  app.add_option("INPUT", o.input, "the field: see below")->required()->type_name("");
  const std::string viewNames = ViewNames("|");
  app.add_option("--view", o.view, "the view checked after the load (default intensity)")
      ->check(CLI::Validator(
          [](std::string& name) -> std::string {
            // An empty string accepts the name. Checking it here is what lets Replay dereference
            // ViewFromName(options.view) without a test.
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
  app.add_option("--scale", o.scale,
                 "the intensity scale of the intensity, yuv and complex views (default linear)")
      ->check(CLI::IsMember({"linear", "log", "gamma"}).description(""))
      ->type_name("linear|log|gamma");
  app.add_option("--range", o.dbRange,
                 "with --scale log: the decibels below the peak shown, 10..120 (40)")
      ->check(CLI::Range(kDbRangeMin, kDbRangeMax).description(""))
      ->type_name("DB");
  app.add_option("--gamma", o.gamma,
                 "with --scale gamma: the power of the intensity, 0.1..10 (0.5)")
      ->check(CLI::Range(kGammaMin, kGammaMax).description(""))
      ->type_name("G");
  // Each occurrence is appended in command-line order, which is the order Replay's steps press
  // Apply in.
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
  app.add_flag("--colour-bar", o.extras.colourBar,
               "append the view's colour bar, with its labels, to the right of the -o picture");
  app.add_option("--scale-up", o.extras.scaleUp,
                 "write each pixel of the -o picture as K x K pixels, 1..64 (1)")
      ->check(cli::WholeNumberIn(1, kMaxScaleUp))
      ->type_name("K");
  app.add_option("--dpi", o.extras.dpi,
                 "write the -o picture's resolution, N dots per inch (1..100000), into the file")
      ->check(cli::WholeNumberIn(1, kMaxDpi))
      ->type_name("N");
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
    // The name is copied into a std::string so the lambda can hold it by value, compare it and put
    // it in the error after the loop variable has moved on.
    const std::string option = name;
    auto* added = app.add_option_function<std::string>(
        option,
        [&o, option](const std::string& text) {
          std::string error;
          // Both spellings write the same o.threshold, so they are interchangeable. A text the
          // parser rejects becomes a validation error naming the spelling the user typed.
          if (!ParseVortexThreshold(text, &o.threshold, &error))
            throw CLI::ValidationError(option, error);
        },
        option == "--dark" ? "the same as --min-amplitude"
                           : "drop vortices whose cell's brightest corner is below F times the "
                             "largest amplitude within W/2 samples (0: keep all; W 11)");
    added->type_name("F[,W]");
  }
  app.add_flag("--mark-vortices", o.markVortices, "draw the vortex marks into the saved picture");
  app.add_option_function<std::string>(
         "--profile",
         [&o](const std::string& text) {
           ProfileLine line;
           std::string error;
           // o.profile is set only after a successful parse, so an empty optional later means
           // --profile was not given at all.
           if (!ParseProfileLine(text, &line, &error))
             throw CLI::ValidationError("--profile", error);
           o.profile = line;
         },
         "write the profile along the line from (X0,Y0) to (X1,Y1) as CSV, averaged across "
         "WIDTH samples (1)")
      ->type_name("X0,Y0,X1,Y1[,WIDTH]");
  app.add_option("--profile-out", o.profileOut, "where --profile writes (default - : stdout)")
      ->check(cli::OutputName())
      ->type_name("FILE");
  // WholeNumberIn takes ints, hence the cast of the maximum; the lower bound of 1 keeps 0 free to
  // mean "not given".
  app.add_option("--profile-samples", o.profileSamples,
                 "samples along the profile (default one per sample step)")
      ->check(cli::WholeNumberIn(1, int(kMaxProfileSamples)))
      ->type_name("N");
  app.add_flag("--profile-nearest", o.profileNearest,
               "take each profile sample from the nearest sample, not bilinearly");
  app.add_option_function<std::string>(
         "--grid",
         [&o](const std::string& text) {
           // ParseGridSize writes width and height straight into the viewport that Replay hands to
           // the viewer before the load.
           if (!ParseGridSize(text, &o.viewport.gridWidth, &o.viewport.gridHeight))
             throw CLI::ValidationError(
                 "--grid", "'" + text + "' is no grid size from " + std::to_string(kMinGrid) + "x" +
                               std::to_string(kMinGrid) + " to " + std::to_string(kMaxGrid) + "x" +
                               std::to_string(kMaxGrid));
         },
         "the display grid, W x H pixels (256x256)")
      ->type_name("WxH");
  app.add_option_function<std::string>(
         "--region",
         [&o](const std::string& text) {
           if (!ParseRegion(text, &o.viewport.region))
             throw CLI::ValidationError("--region", "'" + text +
                                                        "' is no region X,Y,W,H of whole "
                                                        "numbers with W and H at least 1");
         },
         "the rectangle of the input shown, in its own samples (the whole field)")
      ->type_name("X,Y,W,H");
  app.add_option_function<std::string>(
         "--fit",
         [&o](const std::string& text) {
           if (!ParseFit(text, &o.viewport.fit))
             throw CLI::ValidationError("--fit", "'" + text + "' is neither fill nor aspect");
         },
         "fill: each direction on its own; aspect: one scale for both (fill)")
      ->type_name("fill|aspect");
  app.add_option_function<std::string>(
         "--reduce",
         [&o](const std::string& text) {
           if (!ParseReduce(text, &o.viewport.reduce))
             throw CLI::ValidationError("--reduce", "'" + text + "' is neither pick nor mean");
         },
         "pick: one input sample per pixel; mean: the complex mean of the samples under it "
         "(pick)")
      ->type_name("pick|mean");
  app.add_option("--frame", o.frame, "the frame of a stack (a 3-D array, a TIFF's pages) to show")
      ->type_name("K");
  app.add_flag("--frames-all", o.framesAll,
               "with --vortices: the vortices of every frame of a stack, with a frame column");
  app.add_flag("--stack-scale", o.stackScale,
               "show a frame of a stack on the amplitude scale of the whole stack");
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
      "and in high-order cores, which count as one vortex of their charge. A .npy file and a\n"
      "stored array of an .npz archive are searched at full precision over every sample of the\n"
      "region shown, a few rows at a time; other inputs over the samples the display holds (a\n"
      "note on standard error says so where that is not all of them at full precision).\n"
      "--mark-vortices saves the picture in colour, with green (+) and magenta (-) rings: the\n"
      "vortices of the list --vortices writes that fall on the display, where they fall.\n"
      "--profile writes s,x,y,amplitude,intensity,phase,phase_unwrapped: samples evenly spaced\n"
      "from (X0,Y0) to (X1,Y1), both ends included, one per sample step of the input unless\n"
      "--profile-samples says how many; s is the distance from (X0,Y0). Positions are in the\n"
      "input's own samples, column X and row Y from 0, and both ends must lie in the field.\n"
      "Each sample is the complex field interpolated bilinearly from the four samples around\n"
      "it; WIDTH points across the line, a sample apart, are averaged as complex values. The\n"
      "phase is in radians, in (-pi, pi]; the unwrapped phase adds each step's difference\n"
      "wrapped into (-pi, pi]. A .npy file is read at full precision, only the rows the line\n"
      "crosses; any other input as the display holds it, which must be every sample of it.\n"
      "--scale log shows grey Round(255 (1 + 10 log10(I / Imax) / DB)), clipped to 0..255, of\n"
      "each sample's intensity I in single precision (a map's: its amplitude byte); --scale gamma\n"
      "Round(255 (I / Imax)^G). The yuv and complex views scale the amplitude alike (the same\n"
      "decibels; the amplitude to the power G). The phase view is the phase in a cyclic palette "
      "of\n"
      "constant lightness, the complex view that palette darkened with the amplitude.\n"
      "--grid, --region, --fit and --reduce show a rectangle of the input on a grid of any size;\n"
      "the pictures, the map and the vortices are of what the grid shows (Re/Im tables are\n"
      "always shown whole on the 256 x 256 grid).\n"
      "--list prints one line per array of an .npy, .npz, .mat or HDF5 file, its fields\n"
      "separated by tabs: the name (a dataset's path from /), the size (rows x columns ..., or\n"
      "scalar), the type, and \"field\" for an array --var can show (2-D, of a shown type, at\n"
      "least 2 x 2), else \"-\".\n"
      "--colour-bar appends the key of the view to the right of the -o picture: for the\n"
      "intensity, hologram, zero-line and dynamic views the grey ramp labelled with the\n"
      "intensity's fraction of the peak (the decibels below it with --scale log), for the rb, uv,\n"
      "yuv, phase and complex views the phase ramp of the palette from -pi to pi. --scale-up K\n"
      "enlarges the -o picture (and its bar) K times, each pixel a block; --dpi N writes its\n"
      "resolution (PNG's pHYs chunk, BMP's pixels per metre).\n"
      "--frame K shows frame K (from 0) of a stack of fields: a 3-D .npy array in C or Fortran\n"
      "order (frames x rows x columns, frame K is NumPy's a[K]), an .npz member or 3-D HDF5\n"
      "dataset named with --var, a MATLAB H x W x N variable named with --var (frame K is its\n"
      "v(:, :, K + 1)), the pages of a TIFF; only that frame's shown samples are read.\n"
      "--frames-all --vortices FILE writes frame,x,y,charge,map_x,map_y: the vortices of every\n"
      "frame in turn, each frame read alone (a file of one field is frame 0).\n"
      "--stack-scale divides the amplitudes of the frame shown (each frame's, with --frames-all)\n"
      "by M of the whole stack, the largest magnitude shown of any of its frames, instead of\n"
      "the frame's own: frames read one at a time, every frame on one scale, so that the frame\n"
      "of the peak looks as it does alone and a dimmer frame dimmer. A file of one field is a\n"
      "stack of one frame: its picture is unchanged.\n"
      "\n"
      "Exit status: 0 on success, 1 when an input cannot be read or an output not written,\n"
      "2 on a usage error.");
}

// Prints the message with the program's prefix and returns exit status 1, so callers can end with
// return Fail(...).
int Fail(const std::string& message) {
  std::fprintf(stderr, "orvanel-render: %s\n", message.c_str());
  return 1;
}

// --list: the arrays of the file, as the window's chooser shows them.
int ListArrays(const std::string& input) {
  // The reading is chosen by the file's content, as for a load. Only the four container kinds have
  // a list; maps, tables and single frames are refused with status 1.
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
  // One tab-separated line per entry: name, shape (or "scalar" when it has no dimensions), type,
  // then "stack", "field" or "-". A stack is tested first, so it never shows as "field".
  for (const FieldEntry& e : entries)
    text += Printable(e.name) + "\t" + (e.dims.empty() ? "scalar" : ShapeText(e)) + "\t" +
            Printable(e.type) + "\t" +
            (e.isStack   ? "stack"
             : e.isField ? "field"
                         : "-") +
            "\n";
  // The whole list is built before it is written. The fflush result decides between status 0 and a
  // failure message.
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the list to standard output");
}

// What a user does in the window: the boxes as they were left before the field came in, the
// load, the view, the applies and the frames.
int Replay(const Options& options, Viewer& viewer) {
  // The steps are split around the load: SetBoxes sets the boxes before the field comes in, and
  // RunSteps later checks the view, presses each Apply and steps the frames, as in the window.
  BatchSteps steps;
  // Holds a value because Declare's validator rejected unknown view names.
  steps.view = *ViewFromName(options.view);
  steps.re2 = !options.noRe2;
  steps.im2 = !options.noIm2;
  steps.holX = options.holX;
  steps.holY = options.holY;
  // The IsMember check limits --scale to linear, log and gamma, which is what lets this
  // dereference go untested.
  steps.scale = {*ScaleFromName(options.scale), options.dbRange, options.gamma};
  steps.applies = options.applies;
  // Zero frames when --frames is absent, so RunSteps steps no animation.
  steps.frames = options.frames.value_or(0);
  SetBoxes(viewer, steps);
  // Mode, variable, frame, vortex rule and viewport are all set before the load, so the load reads
  // the chosen array and frame onto the chosen grid.
  viewer.SetMathcadMode(options.mathcad);
  viewer.SetFieldVariable(options.variable);
  viewer.SetFieldFrame(options.frame);
  viewer.SetVortexRule(options.threshold);
  viewer.SetViewport(options.viewport);

  // The input's first bytes decide how it is read; a file they tell nothing of is read by its
  // name, and one without a field's name is the real-part table of a pair.
  const Result<Reading> reading = ReadingFor(options.input, UnknownContent::kTables);
  // Measured only for inputs that are not table pairs. When the reading cannot be decided, this is
  // skipped and the load below reports the error.
  if (options.stackScale && reading && *reading != Reading::kTables) {
    // Every frame first, one at a time; the loads then read theirs on the stack's scale.
    viewer.SetStackScale(true);
    const Result<StackScale> measured =
        MeasureStackScale(viewer.RequestToOpen(options.input, UnknownContent::kTables));
    if (!measured) return Fail(measured.Failure().Message());
    // A measurement of zero frames is not remembered, and each frame keeps its own scale.
    if (measured->frames > 0) viewer.RememberStackScale(*measured);
  }
  if (reading && *reading == Reading::kTables) {
    // The user names the real-part table: it must be there, although a missing imaginary part
    // reads as empty (the window reads a missing real part as empty too, with a note).
    const std::string real =
        options.mathcad ? options.input : FindTableFile(ReplaceExtension(options.input, ".re"));
    if (const auto table = FileSource::Open(real); !table) return Fail(table.Failure().Message());
    // The callback stands in for the file dialog and returns the input path.
    if (!viewer.OpenTables([&] { return std::optional<std::string>(options.input); }))
      return Fail(viewer.LastError());
  } else if (!viewer.Start(options.input, UnknownContent::kTables)) {
    return Fail(viewer.LastError());
  }
  // A note does not stop the run; it only goes to standard error.
  if (!viewer.LastNote().empty())
    std::fprintf(stderr, "orvanel-render: note: %s\n", viewer.LastNote().c_str());

  // The view, applies and frames run only after a successful load, and their outcome does not
  // change the exit status.
  RunSteps(viewer, steps);
  return 0;
}

// The vortices of every sample of the region shown, at full precision, where the input is read
// row by row (full); searched once for the list and the marks.
struct InputSearch {
  // status is the search's failure, if any. found is the full-resolution list, meaningful only
  // when full is true. why is the reason the input was not searched that way, quoted in the note
  // InputVortexCsv prints.
  Status status;
  std::vector<ListedVortex> found;
  bool full = false;
  std::string why;
};

InputSearch SearchInput(const Viewer& viewer) {
  InputSearch search;
  // The empty braces give the search default settings. The viewer supplies the region, rule and
  // input.
  search.status =
      FindInputVortices(InputVortexSearchOf(viewer), {}, &search.found, &search.full, &search.why);
  return search;
}

// --vortices: every sample of the region shown, at full precision, where the input is read row
// by row; else the samples the display holds, with a note when they are not all of the input's
// or hold it less precisely than its file. searched: the search of the shown field, when made.
Status InputVortexCsv(const std::string& input, Viewer& viewer, std::string* csv,
                      const InputSearch* searched = nullptr) {
  // A caller that has already searched, such as WriteOutputs with --mark-vortices, passes its
  // search so the input is not read twice; otherwise a local search is made and kept alive in own.
  InputSearch own;
  if (searched == nullptr) {
    own = SearchInput(viewer);
    searched = &own;
  }
  if (!searched->status) return searched->status;
  // A full search writes its own list. Otherwise the display's vortices are written below.
  if (searched->full) {
    *csv = VortexCsv(searched->found);
    return {};
  }
  const std::string& why = searched->why;
  const Result<Reading> reading = ReadingFor(input, UnknownContent::kTables);
  // No note is printed only for an 8-bit map or table pair shown at scale 1 in both directions,
  // where the display holds every sample at the file's own precision. A TIFF, or a map shown at
  // scale 0.5, gets the note with the display's lastCol + 1 by lastRow + 1 size.
  const bool eightBit = reading && (*reading == Reading::kMap || *reading == Reading::kTables);
  if (!eightBit || viewer.FieldScaleX() != 1.0f || viewer.FieldScaleY() != 1.0f)
    std::fprintf(stderr,
                 "orvanel-render: note: %s: the vortices are of the %d x %d samples the display "
                 "holds; the field is %s, which is not read row by row\n",
                 input.c_str(), viewer.Store().lastCol + 1, viewer.Store().lastRow + 1,
                 why.c_str());
  *csv = VortexCsv(viewer);
  return {};
}

// --frames-all: the vortices of every frame as --vortices finds them, the frames read one after
// the other, with the frame first.
Status AllFramesVortexCsv(const std::string& input, Viewer& viewer, std::string* csv) {
  csv->clear();
  // At least one pass, so a file of one field is listed as frame 0.
  const std::uint64_t frames = std::max<std::uint64_t>(viewer.StackFrames(), 1);
  for (std::uint64_t k = 0; k < frames; ++k) {
    // Only a stack is reloaded frame by frame. A single field is already loaded by Replay and is
    // searched as it is.
    if (frames > 1) {
      viewer.SetFieldFrame(k);
      // The reload request is made after SetFieldFrame, so it carries frame k. kLoadOnly loads it
      // without the steps of a user's open.
      const std::optional<OpenRequest> request = viewer.RequestToReload();
      if (!request || !viewer.OpenFile(*request, OpenedBy::kLoadOnly))
        return Refuse(viewer.LastError());
    }
    std::string rows;
    if (Status found = InputVortexCsv(input, viewer, &rows); !found) return found;
    // The header comes from the first frame's CSV only: everything up to and including its first
    // newline, prefixed. For example "x,y,charge,map_x,map_y\n" becomes
    // "frame,x,y,charge,map_x,map_y\n".
    if (k == 0) *csv = "frame," + rows.substr(0, rows.find('\n') + 1);
    // Walks the rows after the header, copying each with its newline and putting k in front. A
    // frame with no vortices has only the header and adds nothing.
    for (std::size_t line = rows.find('\n') + 1; line < rows.size();) {
      const std::size_t end = rows.find('\n', line);
      *csv += std::to_string(k) + "," + rows.substr(line, end + 1 - line);
      line = end + 1;
    }
  }
  return {};
}

// Every output goes to its temporary first; they replace their files only when all are complete.
int WriteOutputs(const Options& options, Viewer& viewer) {
  // Every output is encoded into memory first, so a failure to encode returns before any file is
  // opened. The file writes then go through one OutputSet and are committed together.
  OutputSet outputs;
  struct Pending {
    std::string path;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Pending> pending;
  std::optional<InputSearch> searched;
  // The search runs only when marks are drawn. It is kept in searched so that --vortices reuses it
  // rather than reading the input again.
  if (options.output && options.markVortices) {
    // The marks are the full-resolution list's where there is one, as in the window: each
    // vortex that falls on the display grid, at its place there.
    searched = SearchInput(viewer);
    if (!searched->status) return Fail(searched->status.Message());
    // Only a full search replaces the marks, with each listed vortex that lands on the display
    // grid at its grid position. Otherwise the viewer keeps the vortices it found on the display.
    if (searched->full)
      viewer.SetFoundVortices(VorticesOnDisplay(searched->found, PlacementOf(viewer),
                                                viewer.Store().lastCol, viewer.Store().lastRow));
  }
  if (options.output) {
    // A name without an extension that names no existing file gets .bmp, per the footer. The
    // format then follows the name's ending.
    const std::string name = WithDefaultExtension(*options.output, "bmp");
    Pending p{name, {}};
    if (Status encoded = viewer.EncodeFieldPicture(PictureFormatFor(name), &p.bytes,
                                                   options.markVortices, options.extras);
        !encoded)
      return Fail(encoded.About(name).Message());
    pending.push_back(std::move(p));
  }
  if (options.legend) {
    Pending p{*options.legend, {}};
    // The legend raster is a fixed kLegendSize square in colour, with its format chosen by its
    // name like -o.
    if (Status encoded = EncodeColourPicture(PictureFormatFor(p.path), viewer.Rasters().legend,
                                             kLegendSize, kLegendSize, &p.bytes);
        !encoded)
      return Fail(encoded.About(p.path).Message());
    pending.push_back(std::move(p));
  }
  // The map is encoded from the viewer's store, so it holds what the grid shows rather than the
  // whole input.
  if (options.saveApm) pending.push_back({*options.saveApm, EncodeMap(viewer.Store())});
  if (options.vortices) {
    std::string csv;
    if (options.framesAll) {
      // --frames-all reloads each frame into the viewer. main lets it through only when --vortices
      // is the sole output, so no other output reads the reloaded frame.
      if (Status listed = AllFramesVortexCsv(options.input, viewer, &csv); !listed)
        return Fail(listed.Message());
    } else if (Status found =
                   InputVortexCsv(options.input, viewer, &csv, searched ? &*searched : nullptr);
               !found) {
      return Fail(found.Message());
    }
    pending.push_back({*options.vortices, std::vector<std::uint8_t>(csv.begin(), csv.end())});
  }
  if (options.profile) {
    ProfileLine line = *options.profile;
    // Zero when --profile-samples is absent, which the footer gives as one sample per sample step.
    line.count = options.profileSamples;
    if (options.profileNearest) line.interpolation = ProfileInterpolation::kNearest;
    std::vector<ProfileSample> samples;
    if (Status measured = MeasureInputProfile(options.input, viewer, line, &samples); !measured)
      return Fail(measured.Message());
    const std::string csv = ProfileCsv(samples);
    // With no --profile-out the profile goes to standard output, named "-" like any other output.
    pending.push_back(
        {options.profileOut.value_or("-"), std::vector<std::uint8_t>(csv.begin(), csv.end())});
  }

  // Any failure to open or write returns status 1 before Commit, so no file is replaced.
  for (const Pending& p : pending) {
    const Result<OutputSet::OutputId> id = outputs.Open(p.path);
    if (!id || !outputs.Write(*id, p.bytes)) return Fail(outputs.Failure().Message());
  }
  // Commit puts every output in place at once; its failure also gives status 1.
  if (!outputs.Commit()) return Fail(outputs.Failure().Message());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("", "orvanel-render");
  Options options;
  Declare(app, options);
  // A parse that ends the run (help, usage error) returns its status here, before any cross-option
  // check.
  if (const std::optional<int> status = cli::Parse(app, argc, argv)) return *status;
  // Cross-option checks all return the usage status 2 with the usage line, before any input is
  // read.
  if (options.frames && options.view != "dynamic") {
    std::fprintf(stderr, "orvanel-render: --frames needs --view dynamic\n%s\n",
                 cli::UsageLine(app).c_str());
    return cli::kExitUsage;
  }
  // Detects the profile companions given alone. profileSamples counts as given only when nonzero,
  // which its option check guarantees.
  if (!options.profile &&
      (options.profileOut || options.profileSamples != 0 || options.profileNearest)) {
    std::fprintf(stderr,
                 "orvanel-render: --profile-out, --profile-samples and --profile-nearest "
                 "need --profile\n%s\n",
                 cli::UsageLine(app).c_str());
    return cli::kExitUsage;
  }
  // --frame 0 is indistinguishable from no --frame here, so only a nonzero --frame is refused.
  if (options.framesAll && (!options.vortices || options.output || options.legend ||
                            options.saveApm || options.profile || options.frame != 0)) {
    std::fprintf(stderr,
                 "orvanel-render: --frames-all needs --vortices and writes nothing else; it "
                 "takes no --frame\n%s\n",
                 cli::UsageLine(app).c_str());
    return cli::kExitUsage;
  }
  // Any extras differing from the default-constructed PictureExtras mean one of the three options
  // was given.
  if (!options.output && !(options.extras == PictureExtras{})) {
    std::fprintf(stderr, "orvanel-render: --colour-bar, --scale-up and --dpi need -o\n%s\n",
                 cli::UsageLine(app).c_str());
    return cli::kExitUsage;
  }
  // --list ends the run before a viewer is made or any output is prepared.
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
