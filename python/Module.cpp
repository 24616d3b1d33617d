// The Python module `orvanel`: Orvanel's core for fields held in NumPy. A field is read where it
// lies (any strides, either byte order) and goes through the same viewer, readers and vortex
// finder as the window and orvanel-render, so its pictures and numbers are theirs.

#include <fcntl.h>
#include <poll.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "analysis/Profile.h"
#include "analysis/Vortices.h"
#include "export/Picture.h"
#include "formats/ArrayView.h"
#include "formats/ByteSource.h"
#include "formats/numpy/NpyFile.h"
#include "formats/tables/ReImImport.h"
#include "model/SampleConversion.h"
#include "platform/SafeWrite.h"
#include "render/ColourBar.h"
#include "render/Raster.h"
#include "viewer/Batch.h"
#include "viewer/InputVortices.h"
#include "viewer/Viewer.h"

namespace py = pybind11;

namespace {

using namespace orvanel;

// An array has no file name: messages name it like this where the command line names the file.
constexpr const char* kArrayName = "<array>";
// As many animation frames as orvanel-render --frames takes.
constexpr int kMaxFrames = 1000000;

// Messages carry file names, which need not be UTF-8: they come back as Python does file names.
[[noreturn]] void Raise(PyObject* type, const std::string& message) {
  PyObject* text = PyUnicode_DecodeFSDefaultAndSize(message.data(), Py_ssize_t(message.size()));
  if (text != nullptr) {
    PyErr_SetObject(type, text);
    Py_DECREF(text);
  }
  throw py::error_already_set();
}

// A file name as the file system has it: str, bytes or any os.PathLike.
std::string FileName(const py::handle& path) {
  return py::bytes(py::module_::import("os").attr("fsencode")(path)).cast<std::string>();
}

// Integer arrays (a camera's frames) are real fields: each value as a real number, so that a
// negative one has phase pi. The readers of files take floating-point types only; the module
// gathers the shown samples of an integer array as float64 and shows those.
struct IntegerType {
  char kind;  // NumPy's dtype.kind: 'i' signed, 'u' unsigned
  int bytes;
};
constexpr IntegerType kIntegerTypes[] = {{'i', 1}, {'i', 2}, {'i', 4}, {'i', 8},
                                         {'u', 1}, {'u', 2}, {'u', 4}};
constexpr const char* kTakenTypes =
    "orvanel takes float32, float64, complex64, complex128, int8, int16, int32, int64, uint8, "
    "uint16 and uint32 arrays";

// The integer at p (any alignment) as the nearest double, as NumPy's astype(float64) gives it.
double IntegerAt(const std::uint8_t* p, IntegerType type, bool byteSwapped) {
  std::uint8_t bytes[8];
  for (int i = 0; i < type.bytes; ++i) bytes[i] = p[byteSwapped ? type.bytes - 1 - i : i];
  auto load = [&bytes](auto value) {
    std::memcpy(&value, bytes, sizeof value);
    return static_cast<double>(value);
  };
  const bool sign = type.kind == 'i';
  switch (type.bytes) {
    case 1:
      return sign ? load(std::int8_t{}) : load(std::uint8_t{});
    case 2:
      return sign ? load(std::int16_t{}) : load(std::uint16_t{});
    case 4:
      return sign ? load(std::int32_t{}) : load(std::uint32_t{});
    default:
      return load(std::int64_t{});
  }
}

// A field as the core reads it: the array's own memory, no copy; for an integer array, its shown
// samples gathered as float64, which the display shows 1:1.
struct HeldArray {
  py::array array;  // keeps the memory the view points into alive
  ArrayView view;
  std::vector<double> shownSamples;  // an integer array's shown samples, row by row
  // The picking of an integer array, whose vortices are given in the array's own samples.
  bool gathered = false;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  IntegerType integerType{};  // of a gathered array
  bool integerSwapped = false;
};

void GatherIntegers(HeldArray& held, IntegerType type, bool byteSwapped) {
  const py::array& array = held.array;
  const DisplayPicking picking =
      PickDisplay(std::uint64_t(array.shape(0)), std::uint64_t(array.shape(1)));
  const int rows = picking.ShownRows();
  const int cols = picking.ShownCols();
  held.shownSamples.resize(std::size_t(rows) * std::size_t(cols));
  const auto* base = static_cast<const std::uint8_t*>(array.data());
  double* out = held.shownSamples.data();
  for (int y = 0; y < rows; ++y) {
    const std::int64_t row = std::int64_t(picking.rowIndex[std::size_t(y)]) * array.strides(0);
    for (int x = 0; x < cols; ++x)
      *out++ =
          IntegerAt(base + row + std::int64_t(picking.colIndex[std::size_t(x)]) * array.strides(1),
                    type, byteSwapped);
  }
  held.view.data = held.shownSamples.data();
  held.view.rows = std::uint64_t(rows);
  held.view.cols = std::uint64_t(cols);
  held.view.rowStride = std::int64_t(cols) * std::int64_t(sizeof(double));
  held.view.colStride = sizeof(double);
  held.view.type = ElementType::kF8;
  held.view.byteSwapped = false;
  held.gathered = true;
  held.integerType = type;
  held.integerSwapped = byteSwapped;
  held.scaleX = picking.cols.scale;
  held.scaleY = picking.rows.scale;
}

HeldArray HoldArray(const py::handle& field) {
  HeldArray held;
  held.array = py::isinstance<py::array>(field)
                   ? py::reinterpret_borrow<py::array>(field)
                   : py::array(py::module_::import("numpy").attr("asarray")(field));
  const py::dtype dtype = held.array.dtype();
  const py::ssize_t ndim = held.array.ndim();
  const IntegerType* integer = nullptr;
  for (const IntegerType& type : kIntegerTypes)
    if (dtype.kind() == type.kind && dtype.itemsize() == type.bytes) integer = &type;
  // The shape and the element type are judged by the .npy reader's own rule, so an array gets the
  // message its np.save file would (an integer array's shape as that of float64). Its bytes are
  // in memory, not in a file of some size: NumPy keeps every array below 2^63 bytes, so the
  // reader's size check passes.
  NpyHeader header;
  header.descr = integer ? std::string("<f8") : py::str(dtype.attr("str")).cast<std::string>();
  header.structured = !dtype.attr("fields").is_none();
  for (py::ssize_t i = 0; i < ndim; ++i)
    header.shape.push_back(static_cast<std::uint64_t>(held.array.shape(i)));
  NpyLayout layout;
  if (const Status shown =
          CheckNpyArray(header, std::numeric_limits<std::uint64_t>::max(), &layout);
      !shown) {
    // Another element type: the reader's words for it ("holds bool values"), and what the
    // module takes, which is more than a file may hold.
    std::string problem = shown.Reason();
    if (ndim == 2 && problem.find(" values; ") != std::string::npos)
      problem = problem.substr(0, problem.find("; ")) + "; " + kTakenTypes;
    Raise(PyExc_ValueError, Refuse(kArrayName, problem).Message());
  }
  if (integer) {
    GatherIntegers(held, *integer, !dtype.attr("isnative").cast<bool>());
    return held;
  }

  held.view.data = held.array.data();
  held.view.rows = static_cast<std::uint64_t>(held.array.shape(0));
  held.view.cols = static_cast<std::uint64_t>(held.array.shape(1));
  held.view.rowStride = held.array.strides(0);
  held.view.colStride = held.array.strides(1);
  held.view.type = layout.type;
  held.view.byteSwapped = layout.byteSwapped;
  return held;
}

// 0.1, (0.1, 11) or "0.1,11", read as --min-amplitude reads its text. dark= is the name the
// threshold had when it judged darkness; it takes the same.
VortexThreshold ToThreshold(const py::object& minAmplitude, const py::object& dark) {
  VortexThreshold threshold;
  if (!minAmplitude.is_none() && !dark.is_none())
    throw py::type_error("min_amplitude and dark are the same threshold: give one of them");
  const py::object& given = dark.is_none() ? minAmplitude : dark;
  const std::string name = dark.is_none() ? "min_amplitude " : "dark ";
  if (given.is_none()) return threshold;
  std::string text;
  if (py::isinstance<py::str>(given)) {
    text = given.cast<std::string>();
  } else if (py::isinstance<py::sequence>(given) && !py::isinstance<py::bytes>(given)) {
    const py::sequence pair = given;
    if (pair.size() != 2) throw py::type_error(name + "(fraction, window): a pair has two items");
    // A whole number for the window: operator.index refuses 11.0 as range() does.
    text = py::repr(py::float_(pair[0])).cast<std::string>() + "," +
           py::str(py::module_::import("operator").attr("index")(pair[1])).cast<std::string>();
  } else {
    // repr gives the shortest text that reads back as the same number.
    text = py::repr(py::float_(given)).cast<std::string>();
  }
  std::string error;
  if (!ParseVortexThreshold(text, &threshold, &error)) Raise(PyExc_ValueError, name + error);
  return threshold;
}

int InHolRange(const char* name, int value) {
  if (value < kHolMin || value > kHolMax)
    Raise(PyExc_ValueError, std::string(name) + " must be from " + std::to_string(kHolMin) +
                                " to " + std::to_string(kHolMax) + ", not " +
                                std::to_string(value));
  return value;
}

BatchSteps ToSteps(const std::string& viewName, bool re2, bool im2, int holx, int holy,
                   const std::variant<int, std::vector<int>>& apply, int frames) {
  BatchSteps steps;
  // "YUV" and "Hologram" as the window's buttons spell them.
  std::string lower = viewName;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  const std::optional<View> view = ViewFromName(lower);
  if (!view) {
    const std::string names = ViewNames(", ");
    Raise(PyExc_ValueError, "unknown view '" + viewName + "'; the views are " + names);
  }
  if (frames < 0 || frames > kMaxFrames)
    Raise(PyExc_ValueError, "frames must be from 0 to " + std::to_string(kMaxFrames) + ", not " +
                                std::to_string(frames));
  if (frames > 0 && *view != View::Dynamic)
    Raise(PyExc_ValueError, "frames are animation frames: they need view=\"dynamic\"");
  steps.view = *view;
  steps.re2 = re2;
  steps.im2 = im2;
  steps.holX = InHolRange("holx", holx);
  steps.holY = InHolRange("holy", holy);
  if (const int* one = std::get_if<int>(&apply))
    steps.applies = {*one};
  else
    steps.applies = std::get<std::vector<int>>(apply);
  steps.frames = frames;
  return steps;
}

// Grey levels of a raster: the grey views paint red, green and blue alike.
py::array_t<std::uint8_t> GreyPixels(const FieldRaster& raster, int width, int height) {
  py::array_t<std::uint8_t> pixels({py::ssize_t(height), py::ssize_t(width)});
  std::uint8_t* out = pixels.mutable_data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) *out++ = static_cast<std::uint8_t>(RedOf(raster.Pixel(x, y)));
  return pixels;
}

template <int W, int H>
py::array_t<std::uint8_t> ColourPixels(const Raster<W, H>& raster, int width, int height) {
  py::array_t<std::uint8_t> pixels({py::ssize_t(height), py::ssize_t(width), py::ssize_t(3)});
  std::uint8_t* out = pixels.mutable_data();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Rgb c = raster.Pixel(x, y);
      *out++ = static_cast<std::uint8_t>(RedOf(c));
      *out++ = static_cast<std::uint8_t>(GreenOf(c));
      *out++ = static_cast<std::uint8_t>(BlueOf(c));
    }
  return pixels;
}

// What a call works in: a viewer, and a vortex finder with its memory.
struct Workbench {
  std::unique_ptr<Viewer> viewer;
  VortexFinder finder;
};

// Workbenches are reused: a new viewer costs a huge page fault and the clearing of a megabyte,
// more than a whole render, and the vortices of a noisy field a few hundred fresh pages. Each
// thread keeps one (calls release the GIL, so threads render side by side), which every call
// borrows. A call that comes while its thread's workbench is out (from a finaliser run by an
// allocation, say) makes one of its own. This is the module's only state.
class BorrowedWorkbench {
 public:
  BorrowedWorkbench() : bench_(std::move(Kept())) {
    if (!bench_) bench_ = std::make_unique<Workbench>();
  }
  ~BorrowedWorkbench() {
    if (!Kept()) Kept() = std::move(bench_);
  }
  BorrowedWorkbench(const BorrowedWorkbench&) = delete;
  BorrowedWorkbench& operator=(const BorrowedWorkbench&) = delete;

  // The viewer, in the state of a new one: the one used before is rebuilt in place.
  Viewer& NewViewer() {
    if (!bench_->viewer) {
      bench_->viewer = std::make_unique<Viewer>();
      return *bench_->viewer;
    }
    Viewer* place = bench_->viewer.get();
    std::destroy_at(place);
    try {
      std::construct_at(place);
    } catch (...) {
      // The memory holds no viewer now: it is freed without destroying one.
      Viewer::operator delete(bench_->viewer.release(), sizeof(Viewer));
      throw;
    }
    return *place;
  }
  VortexFinder& Finder() { return bench_->finder; }

 private:
  static std::unique_ptr<Workbench>& Kept() {
    thread_local std::unique_ptr<Workbench> kept;
    return kept;
  }
  std::unique_ptr<Workbench> bench_;
};

// Ctrl+C during a call. Python runs its signal handlers only between bytecodes, and a call that
// has released the GIL reaches none for as long as it runs (a thousand applies take a fifth of a
// second, a million frames a minute and a half). Between its steps the call takes the GIL now and
// then and lets Python run the handlers; an exception they raise (KeyboardInterrupt) stops the
// call, and the call raises it when it returns.
class SignalWatch {
 public:
  // Without the GIL, between steps: false once a handler has raised.
  bool CarryOn() {
    if (raised_) return false;
    const auto now = std::chrono::steady_clock::now();
    if (now < next_) return true;
    next_ = now + kInterval;
    py::gil_scoped_acquire gil;
    raised_ = PyErr_CheckSignals() != 0;
    return !raised_;
  }
  // With the GIL: the handler's exception, raised.
  void RaiseIfInterrupted() const {
    if (raised_) throw py::error_already_set();
  }

 private:
  // Often enough to answer within a small fraction of 0.1 s, rarely enough to cost nothing.
  static constexpr std::chrono::milliseconds kInterval{20};
  std::chrono::steady_clock::time_point next_ = std::chrono::steady_clock::now() + kInterval;
  bool raised_ = false;
};

// Every sample of row `row` of the array into out; false with *error when it cannot be read.
bool ReadHeldRow(const HeldArray& held, std::int64_t row, std::complex<double>* out,
                 std::string* error) {
  if (!held.gathered) {
    if (const Status read = ReadArrayRow(held.view, std::uint64_t(row), out, kArrayName); !read) {
      *error = read.Message();
      return false;
    }
    return true;
  }
  // An integer array: every sample of the row, as a real value.
  const auto* line = static_cast<const std::uint8_t*>(held.array.data()) +
                     row * std::int64_t(held.array.strides(0));
  for (py::ssize_t c = 0; c < held.array.shape(1); ++c)
    out[c] = IntegerAt(line + c * std::int64_t(held.array.strides(1)), held.integerType,
                       held.integerSwapped);
  return true;
}

// The marks of a saved picture, as orvanel-render draws them for a file: the vortices of every
// sample of the region of the array the viewer shows, those that fall on its display, where
// they fall. False with *error when a row cannot be read, with an empty *error when the watch
// stopped the search.
bool MarksOfArray(const HeldArray& held, const Viewer& viewer, const Viewport& viewport,
                  const VortexThreshold& rule, VortexFinder& finder, SignalWatch& watch,
                  std::vector<Vortex>* marks, std::string* error) {
  const auto rows = std::uint64_t(held.array.shape(0));
  const auto cols = std::uint64_t(held.array.shape(1));
  const Region region =
      held.gathered ? Region{0, 0, cols, rows} : ShownRegion(viewport, rows, cols);
  std::vector<std::complex<double>> line(cols);
  const ComplexRowReader reader = [&](std::int64_t row, std::complex<double>* out) {
    if ((row & 255) == 0 && !watch.CarryOn()) {
      error->clear();
      return false;
    }
    if (!ReadHeldRow(held, std::int64_t(region.y) + row, line.data(), error)) return false;
    std::copy_n(line.data() + region.x, region.width, out);
    return true;
  };
  if (!finder.Find(std::int64_t(region.width), std::int64_t(region.height), reader, rule))
    return false;
  std::vector<ListedVortex> listed;
  listed.reserve(finder.Found().size());
  for (const Vortex& v : finder.Found())
    listed.push_back({{}, {v.x + double(region.x), v.y + double(region.y), v.charge}});
  *marks = VorticesOnDisplay(listed, PlacementOf(viewer), viewer.Store().lastCol,
                             viewer.Store().lastRow);
  return true;
}

// Starts a viewer with the array, as orvanel-render starts with a file: the boxes first, the
// load, then the view, the applies and the frames. False with *error when refused, and false
// with an empty *error when the watch stopped it.
bool StartViewer(Viewer& viewer, const HeldArray& held, const BatchSteps& steps,
                 const VortexThreshold& rule, SignalWatch& watch, std::string* error,
                 double amplitudeScale = 0.0) {
  SetBoxes(viewer, steps);
  viewer.SetVortexRule(rule);
  if (!viewer.StartWithArray(held.view, kArrayName, amplitudeScale)) {
    *error = viewer.LastError();
    return false;
  }
  if (held.gathered) {
    viewer.SetFieldScale(held.scaleX, held.scaleY);
  }
  return RunSteps(viewer, steps, [&watch] { return watch.CarryOn(); });
}

// The picture as File, Save writes it (grey or colour as the viewer's FieldPictureKind says),
// read straight from the raster, whole: the grey file's sides in multiples of 4 are the file's
// matter, not the picture's.
py::object FieldPixels(const Viewer& viewer, const FieldRaster* marked) {
  const int width = viewer.Store().lastCol + 1;
  const int height = viewer.Store().lastRow + 1;
  if (marked) return ColourPixels(*marked, width, height);
  if (viewer.FieldPictureKind(false) == PictureKind::kColour)
    return ColourPixels(viewer.Rasters().field, width, height);
  return GreyPixels(viewer.Rasters().field, width, height);
}

// The picture with colour_bar= and scale_up=: the view's key on its right, each pixel a block.
py::object PrintPixels(const Viewer& viewer, const FieldRaster* marked, bool colourBar,
                       int scaleUp) {
  const FieldRaster& shown = marked ? *marked : viewer.Rasters().field;
  int width = viewer.Store().lastCol + 1;
  const int height = viewer.Store().lastRow + 1;
  FieldRaster withBar;
  const Rgb* pixels = shown.pixels.data();
  int rasterWidth = shown.Width();
  if (colourBar) {
    withBar =
        WithColourBar(pixels, rasterWidth, width, height, viewer.CheckedView(), viewer.Scale());
    pixels = withBar.pixels.data();
    rasterWidth = width = withBar.Width();
  }
  FieldRaster scaled;
  if (const Status made = ScaleUpPicture(pixels, rasterWidth, width, height, scaleUp, &scaled);
      !made)
    Raise(PyExc_ValueError, made.Message());
  if (viewer.FieldPictureKind(marked != nullptr) == PictureKind::kColour)
    return ColourPixels(scaled, scaled.Width(), scaled.Height());
  return GreyPixels(scaled, scaled.Width(), scaled.Height());
}

// The scale of scale=, db_range=, gamma=, each checked against its limits.
IntensityScale ToScale(const std::string& name, double dbRange, double gamma) {
  const std::optional<ScaleKind> kind = ScaleFromName(name);
  if (!kind)
    Raise(PyExc_ValueError, "unknown scale '" + name + "'; the scales are linear, log, gamma");
  if (!(dbRange >= kDbRangeMin && dbRange <= kDbRangeMax))
    Raise(PyExc_ValueError, "db_range must be from 10 to 120, not " + std::to_string(dbRange));
  if (!(gamma >= kGammaMin && gamma <= kGammaMax))
    Raise(PyExc_ValueError, "gamma must be from 0.1 to 10, not " + std::to_string(gamma));
  return {*kind, dbRange, gamma};
}

// The grid, region, fit and reduction of orvanel-render's --grid, --region, --fit, --reduce.
Viewport ToViewport(const py::object& size, const py::object& region, const std::string& fit,
                    const std::string& reduce) {
  Viewport viewport;
  if (!size.is_none()) {
    const auto hw = size.cast<std::vector<long long>>();
    if (hw.size() != 2 || hw[0] < kMinGrid || hw[0] > kMaxGrid || hw[1] < kMinGrid ||
        hw[1] > kMaxGrid)
      Raise(PyExc_ValueError, "size must be (height, width), each from " +
                                  std::to_string(kMinGrid) + " to " + std::to_string(kMaxGrid));
    viewport.gridHeight = int(hw[0]);
    viewport.gridWidth = int(hw[1]);
  }
  if (!region.is_none()) {
    const auto xywh = region.cast<std::vector<long long>>();
    if (xywh.size() != 4 || xywh[0] < 0 || xywh[1] < 0 || xywh[2] < 1 || xywh[3] < 1)
      Raise(PyExc_ValueError,
            "region must be (x, y, width, height), x and y at least 0, width and height at least "
            "1");
    viewport.region = {std::uint64_t(xywh[0]), std::uint64_t(xywh[1]), std::uint64_t(xywh[2]),
                       std::uint64_t(xywh[3])};
  }
  if (!ParseFit(fit, &viewport.fit)) Raise(PyExc_ValueError, "fit must be 'fill' or 'aspect'");
  if (!ParseReduce(reduce, &viewport.reduce))
    Raise(PyExc_ValueError, "reduce must be 'pick' or 'mean'");
  return viewport;
}

// Frame k of a stack handed over as a 3-D array (frames x rows x columns): field[k], a view, so
// that a memmap reads only that frame's shown samples. Without a frame, the field itself.
py::object FrameOf(const py::object& field, const std::optional<std::int64_t>& frame) {
  if (!frame) return field;
  const py::object array = py::module_::import("numpy").attr("asanyarray")(field);
  const int rank = array.attr("ndim").cast<int>();
  if (rank != 3)
    Raise(PyExc_ValueError,
          "frame picks a frame of a stack, a 3-D array (frames x rows x "
          "columns); the array is " +
              std::to_string(rank) + "-D");
  const auto frames = array.attr("shape").cast<py::tuple>()[0].cast<std::int64_t>();
  if (*frame < 0 || *frame >= frames)
    Raise(PyExc_ValueError, "the stack holds " + std::to_string(frames) + " frames (0.." +
                                (frames == 0 ? std::string("none") : std::to_string(frames - 1)) +
                                "); there is no frame " + std::to_string(*frame));
  return array[py::int_(*frame)];
}

// stack_scale=True: the largest of the amplitude scales M of the stack's frames, each frame read
// alone as render reads the one shown (orvanel-render --stack-scale's M). A field of its own,
// without frame=, is a stack of one frame: 0, its own M.
double StackScaleOf(const py::object& stackOrField, const std::optional<std::int64_t>& frame,
                    const Viewport& viewport) {
  if (!frame) return 0.0;
  const py::object stack = py::module_::import("numpy").attr("asanyarray")(stackOrField);
  const auto frames = stack.attr("shape").cast<py::tuple>()[0].cast<std::int64_t>();
  auto loaded = std::make_unique<LoadedField>();
  double scale = 0.0;
  for (std::int64_t k = 0; k < frames; ++k) {
    const HeldArray held = HoldArray(stack[py::int_(k)]);
    if (const Status read = ReadArrayView(held.view, kArrayName, loaded.get(), viewport); !read)
      Raise(PyExc_ValueError, read.Message() + " (frame " + std::to_string(k) + ")");
    scale = std::max(scale, loaded->shownPeak);
    if (PyErr_CheckSignals() != 0) throw py::error_already_set();
  }
  return scale;
}

py::object Render(const py::object& stackOrField, const std::string& view, bool re2, bool im2,
                  int holx, int holy, const std::variant<int, std::vector<int>>& apply, int frames,
                  bool legend, bool markVortices, const py::object& dark,
                  const py::object& minAmplitude, const std::string& scale, double dbRange,
                  double gamma, const py::object& size, const py::object& region,
                  const std::string& fit, const std::string& reduce, bool colourBar, int scaleUp,
                  const std::optional<std::int64_t>& frame, bool stackScale) {
  if (scaleUp < 1 || scaleUp > kMaxScaleUp)
    Raise(PyExc_ValueError, "scale_up must be from 1 to " + std::to_string(kMaxScaleUp));
  const py::object field = FrameOf(stackOrField, frame);
  BatchSteps steps = ToSteps(view, re2, im2, holx, holy, apply, frames);
  steps.scale = ToScale(scale, dbRange, gamma);
  const VortexThreshold rule = ToThreshold(minAmplitude, dark);
  const Viewport viewport = ToViewport(size, region, fit, reduce);
  const HeldArray held = HoldArray(field);
  // An integer array comes in as its classic picks, gathered.
  if (held.gathered && !(viewport == Viewport{}))
    Raise(PyExc_ValueError,
          "an integer array is shown on the classic grid only; pass it as floats "
          "(field.astype(float)) to choose size, region, fit or reduce");
  const double amplitudeScale = stackScale ? StackScaleOf(stackOrField, frame, viewport) : 0.0;
  BorrowedWorkbench bench;
  Viewer* viewer = nullptr;
  std::unique_ptr<FieldRaster> marked;
  std::string error;
  SignalWatch watch;
  bool started = false;
  {
    py::gil_scoped_release release;
    viewer = &bench.NewViewer();
    viewer->SetViewport(viewport);
    started = StartViewer(*viewer, held, steps, rule, watch, &error, amplitudeScale);
    std::vector<Vortex> marks;
    if (started && markVortices) {
      started = MarksOfArray(held, *viewer, viewport, rule, bench.Finder(), watch, &marks, &error);
    }
    if (started && markVortices) {
      // The marks go on a copy, as the viewer draws them for File, Save.
      const FieldStore& store = viewer->Store();
      marked = std::make_unique<FieldRaster>(viewer->Rasters().field);
      DrawVortexMarks(*marked, MarksOf(marks), store.lastCol, store.lastRow);
    }
  }
  watch.RaiseIfInterrupted();
  if (!started) Raise(PyExc_ValueError, error);
  py::object picture = colourBar || scaleUp > 1
                           ? PrintPixels(*viewer, marked.get(), colourBar, scaleUp)
                           : FieldPixels(*viewer, marked.get());
  if (!legend) return picture;
  return py::make_tuple(picture, ColourPixels(viewer->Rasters().legend, kLegendSize, kLegendSize));
}

// Every sample of the array, row by row where it lies: map_x and map_y are the array's own
// coordinates, x and y where they fall on the display grid.
py::array Vortices(const py::object& stackOrField, const py::object& minAmplitude,
                   const py::object& dark, const std::optional<std::int64_t>& frame) {
  const py::object field = FrameOf(stackOrField, frame);
  const VortexThreshold threshold = ToThreshold(minAmplitude, dark);
  const HeldArray held = HoldArray(field);
  BorrowedWorkbench bench;
  std::string error;
  SignalWatch watch;
  bool searched = false;
  {
    py::gil_scoped_release release;
    // The array is in memory: a large one is searched in two bands at once, whose readers
    // share the watch and the message.
    std::mutex shared;
    const ComplexRowReader rows = [&](std::int64_t row, std::complex<double>* out) {
      // Between rows, Ctrl+C: a search of a large array takes a while.
      if ((row & 255) == 0) {
        const std::lock_guard<std::mutex> lock(shared);
        if (!watch.CarryOn()) {
          error.clear();
          return false;
        }
      }
      std::string why;
      if (ReadHeldRow(held, row, out, &why)) return true;
      const std::lock_guard<std::mutex> lock(shared);
      error = why;
      return false;
    };
    searched =
        bench.Finder().Find(std::int64_t(held.array.shape(1)), std::int64_t(held.array.shape(0)),
                            rows, threshold, RowAccess::kConcurrent);
  }
  watch.RaiseIfInterrupted();
  if (!searched) Raise(PyExc_ValueError, error);
  const std::vector<Vortex>* found = &bench.Finder().Found();
  const DisplayPicking picking =
      PickDisplay(std::uint64_t(held.array.shape(0)), std::uint64_t(held.array.shape(1)));
  const float scaleX = picking.cols.scale;
  const float scaleY = picking.rows.scale;

  py::list fields;
  for (const auto& [name, type] :
       {std::pair{"x", "<f8"}, std::pair{"y", "<f8"}, std::pair{"charge", "<i4"},
        std::pair{"map_x", "<f8"}, std::pair{"map_y", "<f8"}})
    fields.append(py::make_tuple(name, type));
  const py::dtype dtype = py::dtype::from_args(fields);
  py::array table(dtype, std::vector<py::ssize_t>{py::ssize_t(found->size())});
  // NumPy packs a dtype given as a list: the fields follow each other without gaps.
  if (table.itemsize() != 4 * py::ssize_t(sizeof(double)) + py::ssize_t(sizeof(std::int32_t)))
    throw std::runtime_error("orvanel: NumPy laid the vortex record out with gaps");
  auto* out = static_cast<std::uint8_t*>(table.mutable_data());
  const bool little = std::endian::native == std::endian::little;
  auto put = [&](auto value) {
    std::uint8_t bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (std::size_t i = 0; i < sizeof value; ++i)
      *out++ = bytes[little ? i : sizeof value - 1 - i];
  };
  for (const Vortex& m : *found) {
    const Vortex v = ToDisplay(m, scaleX, scaleY);
    put(InThousandths(v.x));
    put(InThousandths(v.y));
    put(std::int32_t(v.charge));
    put(InThousandths(m.x));
    put(InThousandths(m.y));
  }
  return table;
}

// A point given as a pair of numbers, (x, y).
void PointOf(const py::object& given, const char* name, double* x, double* y) {
  if (!py::isinstance<py::sequence>(given) || py::isinstance<py::str>(given) ||
      py::isinstance<py::bytes>(given) || py::len(given) != 2)
    throw py::type_error(std::string(name) + ": a point is a pair of numbers (x, y)");
  const py::sequence pair = given;
  *x = py::float_(pair[0]).cast<double>();
  *y = py::float_(pair[1]).cast<double>();
}

// The profile along the line, read from the array where it lies: only the rows the line crosses,
// only across the columns it needs, at full precision.
py::array Profile(const py::object& field, const py::object& start, const py::object& end,
                  int width, const std::optional<std::int64_t>& samples, bool nearest) {
  ProfileLine line;
  PointOf(start, "start", &line.x0, &line.y0);
  PointOf(end, "end", &line.x1, &line.y1);
  line.width = width;
  if (samples) {
    if (*samples < 1 || *samples > kMaxProfileSamples)
      Raise(PyExc_ValueError, "samples must be from 1 to " + std::to_string(kMaxProfileSamples) +
                                  ", not " + std::to_string(*samples));
    line.count = *samples;
  }
  if (nearest) line.interpolation = ProfileInterpolation::kNearest;
  const HeldArray held = HoldArray(field);
  const py::array& array = held.array;
  const auto* base = static_cast<const std::uint8_t*>(array.data());
  const std::int64_t rowStride = array.strides(0);
  const std::int64_t colStride = array.strides(1);
  const ElementType type = held.view.type;
  std::vector<ProfileSample> measured;
  std::string error;
  SignalWatch watch;
  bool done = false;
  {
    py::gil_scoped_release release;
    const ComplexSpanReader read = [&](std::int64_t row, std::int64_t firstCol, std::int64_t count,
                                       std::complex<double>* out) {
      if ((row & 255) == 0 && !watch.CarryOn()) {
        error.clear();
        return false;
      }
      for (std::int64_t i = 0; i < count; ++i) {
        const std::uint8_t* at = base + row * rowStride + (firstCol + i) * colStride;
        if (held.gathered) {
          out[i] = IntegerAt(at, held.integerType, held.integerSwapped);
          continue;
        }
        out[i] = DecodeElement(at, type, held.view.byteSwapped);
        if (std::isfinite(out[i].real()) && std::isfinite(out[i].imag())) continue;
        const bool nan = std::isnan(out[i].real()) || std::isnan(out[i].imag());
        error = Refuse(kArrayName, "the sample at row " + std::to_string(row) + ", column " +
                                       std::to_string(firstCol + i) + " is " +
                                       (nan ? "NaN" : "infinite"))
                    .Message();
        return false;
      }
      return true;
    };
    done = MeasureProfile(std::int64_t(array.shape(1)), std::int64_t(array.shape(0)), line, read,
                          &measured, &error);
  }
  watch.RaiseIfInterrupted();
  if (!done) Raise(PyExc_ValueError, error);

  py::list fields;
  for (const char* name : {"s", "x", "y", "amplitude", "intensity", "phase", "phase_unwrapped"})
    fields.append(py::make_tuple(name, "f8"));
  const py::dtype dtype = py::dtype::from_args(fields);
  static_assert(sizeof(ProfileSample) == 7 * sizeof(double));
  py::array table(dtype, std::vector<py::ssize_t>{py::ssize_t(measured.size())});
  if (table.itemsize() != py::ssize_t(sizeof(ProfileSample)))
    throw std::runtime_error("orvanel: NumPy laid the profile record out with gaps");
  if (!measured.empty())
    std::memcpy(table.mutable_data(), measured.data(), measured.size() * sizeof(ProfileSample));
  return table;
}

// Why a file cannot be opened, as Python's own exception for it.
PyObject* OpenErrorType(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0)
    return errno == ENOENT || errno == ENOTDIR ? PyExc_FileNotFoundError : PyExc_OSError;
  if (S_ISDIR(st.st_mode)) return PyExc_IsADirectoryError;
  if (::access(path.c_str(), R_OK) != 0 && errno == EACCES) return PyExc_PermissionError;
  return PyExc_OSError;
}

py::array_t<std::complex<double>> Load(const py::object& pathName,
                                       const std::optional<std::string>& var, std::uint64_t frame) {
  const std::string path = FileName(pathName);
  // The file named must be there to be read; a table's name stands for its real-part table, as
  // orvanel-render takes it (a missing imaginary part reads as empty).
  const bool tables = IsTableName(path);
  const std::string first = tables ? FindTableFile(ReplaceExtension(path, ".re")) : path;
  if (const auto table = FileSource::Open(first); !table)
    Raise(OpenErrorType(first), table.Failure().Message());

  BorrowedWorkbench bench;
  Viewer& viewer = bench.NewViewer();
  viewer.SetFieldVariable(var.value_or(""));
  viewer.SetFieldFrame(frame);
  bool loaded = false;
  bool interrupted = false;
  {
    py::gil_scoped_release release;
    // Ctrl+C stops a long read (a v7.3 file in its child process) at the next look, at most
    // kCancelPollInterval later, and comes back as KeyboardInterrupt.
    const CancelCheck cancelled = [&interrupted] {
      if (!interrupted) {
        const py::gil_scoped_acquire acquire;
        interrupted = PyErr_CheckSignals() != 0;
      }
      return interrupted;
    };
    loaded = viewer.OpenFile(viewer.RequestToOpen(path), OpenedBy::kLoadOnly, {}, cancelled);
  }
  // A signal that came while the read ended on its own (the child killed by the same Ctrl+C)
  // still wins over the read's own outcome.
  if (interrupted || PyErr_CheckSignals() != 0) throw py::error_already_set();
  if (!loaded) Raise(PyExc_ValueError, viewer.LastError());
  if (!viewer.LastNote().empty())
    py::module_::import("warnings").attr("warn")(viewer.LastNote(), py::arg("stacklevel") = 2);

  const FieldStore& store = viewer.Store();
  const int cols = store.lastCol + 1;
  const int rows = store.lastRow + 1;
  py::array_t<std::complex<double>> samples({rows, cols});
  auto out = samples.mutable_unchecked<2>();
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) {
      const ApSample s = store.fieldMap[std::size_t(x)][std::size_t(y)];
      out(y, x) = std::polar(s.amplitude / 255.0, s.phase * kPi / (kPhaseSteps / 2));
    }
  return samples;
}

// Up to this many samples an array goes to the window whole, so that it zooms and pans over the
// array's own samples and reads out the array's own columns and rows (4096 x 4096: 256 MiB of
// complex128 at most, written once); a larger one goes as the samples the display shows.
constexpr std::uint64_t kWholeHandOverSamples = std::uint64_t(1) << 24;

// The field for the window as a .npy: the whole array, or for a larger one the samples the
// display shows, so that the window sees the very field of the array however large it is.
// Single precision stays single (complex64), anything else goes as complex128.
Status HandOverNpy(const ArrayView& array, std::vector<std::uint8_t>* npy) {
  auto loaded = std::make_unique<LoadedField>();
  if (Status read = ReadArrayView(array, kArrayName, loaded.get()); !read) return read;
  const bool whole = array.rows * array.cols <= kWholeHandOverSamples;
  std::vector<std::uint64_t> rowIndex, colIndex;
  if (whole) {
    rowIndex.resize(array.rows);
    colIndex.resize(array.cols);
    std::iota(rowIndex.begin(), rowIndex.end(), std::uint64_t(0));
    std::iota(colIndex.begin(), colIndex.end(), std::uint64_t(0));
  } else {
    const DisplayPicking picking = PickDisplay(array.rows, array.cols);
    rowIndex = picking.rowIndex;
    colIndex = picking.colIndex;
  }
  const bool single = array.type == ElementType::kC8 || array.type == ElementType::kF4;
  const bool little = std::endian::native == std::endian::little;
  *npy = EncodeNpyHeader(rowIndex.size(), colIndex.size(),
                         single ? (little ? "<c8" : ">c8") : (little ? "<c16" : ">c16"), false);
  const std::size_t start = npy->size();
  const std::size_t bytes = single ? sizeof(std::complex<float>) : sizeof(std::complex<double>);
  npy->resize(start + rowIndex.size() * colIndex.size() * bytes);
  std::uint8_t* out = npy->data() + start;
  const auto* base = static_cast<const std::uint8_t*>(array.data);
  for (const std::uint64_t r : rowIndex)
    for (const std::uint64_t c : colIndex) {
      const std::int64_t offset =
          std::int64_t(r) * array.rowStride + std::int64_t(c) * array.colStride;
      const std::complex<double> z = DecodeElement(base + offset, array.type, array.byteSwapped);
      if (single) {
        const std::complex<float> f(float(z.real()), float(z.imag()));
        std::memcpy(out, &f, sizeof f);
      } else {
        std::memcpy(out, &z, sizeof z);
      }
      out += bytes;
    }
  return {};
}

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return path;
  std::string result(resolved);
  std::free(resolved);
  return result;
}

// ORVANEL_PROGRAM, else the window of the build folder for the module built there, else the one
// in bin/ of the prefix the module is installed in.
std::string WindowProgram() {
  if (const char* program = std::getenv("ORVANEL_PROGRAM"); program && *program) return program;
  const std::string module =
      RealPath(py::module_::import("orvanel").attr("__file__").cast<std::string>());
  const std::string folder = module.substr(0, module.find_last_of('/'));
  if (folder == RealPath(ORVANEL_BUILD_MODULE_DIR)) {
    if (*ORVANEL_BUILD_WINDOW == '\0')
      Raise(PyExc_FileNotFoundError,
            "this build of Orvanel has no window (ORVANEL_GUI=OFF); name an orvanel program in "
            "ORVANEL_PROGRAM");
    return ORVANEL_BUILD_WINDOW;
  }
  return RealPath(folder + "/" + ORVANEL_INSTALLED_WINDOW);
}

// How a process that ended looks from here: "status 3", "signal 9".
std::string EndOf(const py::object& window) {
  const int code = window.attr("returncode").cast<int>();
  return code < 0 ? "signal " + std::to_string(-code) : "status " + std::to_string(code);
}

// Waits for the window's word on the read end of its report pipe: everything it writes, until it
// closes the pipe (or ends). Ctrl+C ends the wait within a tenth of a second; false then, with
// the KeyboardInterrupt set.
bool WaitForReport(int readEnd, std::string* report) {
  for (;;) {
    int ready = 0;
    {
      py::gil_scoped_release release;
      pollfd waiting{readEnd, POLLIN, 0};
      ready = ::poll(&waiting, 1, 100);
    }
    if (PyErr_CheckSignals() != 0) return false;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return true;
    report->append(buffer, std::size_t(n));
  }
}

py::object Show(const py::object& field, const std::string& name) {
  const HeldArray held = HoldArray(field);
  std::vector<std::uint8_t> npy;
  Status ready;
  {
    py::gil_scoped_release release;
    ready = HandOverNpy(held.view, &npy);
  }
  if (!ready) Raise(PyExc_ValueError, ready.Message());
  const std::string program = WindowProgram();
  if (::access(program.c_str(), X_OK) != 0)
    Raise(PyExc_FileNotFoundError, "cannot start the window " + program + ": " +
                                       std::strerror(errno) + " (ORVANEL_PROGRAM names another)");

  const char* tmp = std::getenv("TMPDIR");
  std::string folder =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/" + kHandOverFolderPrefix + "XXXXXX";
  if (::mkdtemp(folder.data()) == nullptr)
    Raise(PyExc_OSError, "cannot create a folder in " + folder.substr(0, folder.rfind('/')) + ": " +
                             std::strerror(errno));
  const std::string file = folder + "/field.npy";
  // Whatever the window does, the file goes: the window removes it once read, and what it leaves
  // (it could not start, it was killed) goes here.
  auto cleanUp = [&] {
    ::unlink(file.c_str());
    ::rmdir(folder.c_str());
  };
  if (const Status saved = SaveFileAtomically(file, npy); !saved) {
    cleanUp();
    Raise(PyExc_OSError, saved.Message());
  }
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const std::string reason = std::strerror(errno);
    cleanUp();
    Raise(PyExc_OSError, "cannot make a pipe to the window: " + reason);
  }
  const py::module_ subprocess = py::module_::import("subprocess");
  py::object window;
  try {
    // A session of its own: the window stays when the interpreter is interrupted or ends.
    window = subprocess.attr("Popen")(
        py::make_tuple(program, "--take", "--name", name, "--report-fd", std::to_string(report[1]),
                       "--", file),
        py::arg("stdin") = subprocess.attr("DEVNULL"), py::arg("start_new_session") = true,
        py::arg("pass_fds") = py::make_tuple(report[1]));
  } catch (...) {
    ::close(report[0]);
    ::close(report[1]);
    cleanUp();
    throw;
  }
  ::close(report[1]);
  std::string word;
  const bool told = WaitForReport(report[0], &word);
  ::close(report[0]);
  if (!told) {
    // Interrupted before the window showed the field: it goes, and so does the file.
    py::error_already_set interrupted;
    window.attr("kill")();
    window.attr("wait")();
    cleanUp();
    throw interrupted;
  }
  if (!word.empty() && word[0] == kHandOverTaken) {
    cleanUp();
    return window;
  }
  // The window will not show the field. It ends (made to, should it linger), and whatever it
  // left goes here.
  try {
    window.attr("wait")(py::arg("timeout") = 10);
  } catch (py::error_already_set& lingering) {
    if (!lingering.matches(subprocess.attr("TimeoutExpired"))) {
      cleanUp();
      throw;
    }
    window.attr("kill")();
    window.attr("wait")();
  }
  cleanUp();
  if (word.empty())
    Raise(PyExc_RuntimeError,
          "the Orvanel window ended (" + EndOf(window) + ") before it took the field");
  Raise(PyExc_RuntimeError, word.substr(1));
}

}  // namespace

PYBIND11_MODULE(orvanel, m) {
  m.doc() =
      "Orvanel for NumPy: pictures, vortices and files of 2-D complex optical fields, exactly as "
      "the Orvanel window and orvanel-render make them.\n\n"
      "A field is any 2-D array-like of float32, float64, complex64 or complex128 numbers, or "
      "of integers (int8 to int64, uint8 to uint32: real values, a negative one of phase pi); "
      "rows are display rows. It is read where it lies (any strides, either byte order, a "
      "memmap too) and fitted onto the 256 x 256 display grid by picking, so only the samples "
      "shown are touched. Refused fields (not 2-D, another element type, NaN or infinity among "
      "the shown samples) raise ValueError with the program's message.";

  m.def("render", &Render, py::arg("field"), py::arg("view") = "intensity", py::kw_only(),
        py::arg("re2") = true, py::arg("im2") = true, py::arg("holx") = 0, py::arg("holy") = 20,
        py::arg_v("apply", std::vector<int>{}, "()"), py::arg("frames") = 0,
        py::arg("legend") = false, py::arg("mark_vortices") = false, py::arg("dark") = py::none(),
        py::arg("min_amplitude") = py::none(), py::arg("scale") = "linear",
        py::arg("db_range") = kDbRangeDefault, py::arg("gamma") = kGammaDefault,
        py::arg("size") = py::none(), py::arg("region") = py::none(), py::arg("fit") = "fill",
        py::arg("reduce") = "pick", py::arg("colour_bar") = false, py::arg("scale_up") = 1,
        py::arg("frame") = py::none(), py::arg("stack_scale") = false,
        R"(The picture of the field as orvanel-render -o saves it, as a uint8 array.

view: intensity, hologram, dynamic, rb, zero, uv, yuv, phase or complex, in any case. The grey views
(intensity, hologram) give H x W grey levels, the others H x W x 3 (red, green, blue), H and W
the displayed extent (at most the grid); a grey file keeps only whole groups of 4 of them.
re2, im2: the Re2 and Im2 boxes of the intensity view. holx, holy: the hologram's fringes
across and down the field, -50..50. apply: phase box values (or one) to apply in order, each
clamped to -10..249 and wrapped into one turn of 240 steps. frames: animation frames at the end,
with view="dynamic" only. mark_vortices: the marks of the vortices of every sample of the array
shown (as vortices() finds them) that fall on the display drawn on, in colour whatever the view;
min_amplitude (or dark): their threshold, as for vortices().
scale: linear (the default), log or gamma, for the intensity view and the amplitude of the yuv
and complex views, from each sample's magnitude in single precision: log shows db_range
decibels below the peak (10..120, default 40), gamma the power law (I / Imax)^gamma
(0.1..10, default 0.5).
With legend=True: a pair (field picture, 65 x 65 x 3 legend picture).
size=(H, W): the display grid (4..4096 each, default 256 x 256); region=(x, y, w, h): the
rectangle of the field shown, in its own samples (default the whole field); fit="fill" (each
direction on its own) or "aspect" (one scale for both); reduce="pick" (one sample per pixel) or
"mean" (the complex mean of the samples under each pixel). The same as orvanel-render's --grid,
--region, --fit and --reduce; a float or complex field only.
frame=k: field is a stack of fields, a 3-D array (frames x rows x columns), and frame k of it,
field[k], is shown (only its shown samples are read); not to be confused with frames, the
animation's frame count. With stack_scale=True the frame is shown on the whole stack's
amplitude scale, the largest magnitude shown of any of its frames (each read alone), as
orvanel-render --stack-scale; without frame= it changes nothing.
colour_bar=True: the view's colour bar with its labels on the picture's right, as
orvanel-render --colour-bar draws it; scale_up=K (1..64): each pixel as K x K (nearest), as
--scale-up K.)");

  m.def("vortices", &Vortices, py::arg("field"), py::arg("min_amplitude") = py::none(),
        py::arg("dark") = py::none(), py::kw_only(), py::arg("frame") = py::none(),
        R"(The field's vortices, found over every sample of the array.

A structured array with fields x, y (float64), charge (int32), map_x, map_y (float64): each
centre on the display grid and in the array's own samples (column, row), to 0.001 of a sample,
sorted by y then x. Each cell of four samples counts the phase winding around it; cells are
summed only where the samples do not resolve the phase (around zeros, along lines of zeros such
as dark rings, in high-order cores, which count as one vortex of their charge).
min_amplitude: drop vortices whose cell's brightest corner is below this fraction of the largest
amplitude within window / 2 samples: a fraction (window 11), a pair (fraction, window) with an
odd window of 1..63, or the text "F[,W]"; default none. dark: the same, under its former name.
A NaN or infinite sample anywhere refuses the array. frame=k: field is a stack of fields, a 3-D
array (frames x rows x columns), and the vortices of its frame k, field[k], are found.)");

  m.def("profile", &Profile, py::arg("field"), py::arg("start"), py::arg("end"),
        py::arg("width") = 1, py::kw_only(), py::arg("samples") = py::none(),
        py::arg("nearest") = false,
        R"(The profile of the field along the line from start to end, as a structured array.

start, end: points (x, y) in the array's own samples, x the column and y the row from 0; both
must lie in the field. The samples are spaced evenly from start to end, both included: one per
sample step (round(length) + 1 of them) unless samples says how many. Each is the complex field
interpolated bilinearly from the four samples around it (nearest=True: the nearest sample);
width points across the line, one sample apart, are averaged as complex values (points outside
the field left out). Fields s (the distance from start), x, y, amplitude, intensity, phase (in
(-pi, pi]) and phase_unwrapped (each step's difference wrapped into (-pi, pi], added up), all
float64. Only the rows the line crosses are read, at full precision, where the array lies.
A line that leaves the field, a width outside 1..1001, or a NaN or infinite sample read raises
ValueError.)");

  m.def("load", &Load, py::arg("path"), py::arg("var") = py::none(), py::arg("frame") = 0,
        R"(The displayed samples of a field file, as a complex128 array of the displayed extent.

Any file Orvanel opens, read for what its first bytes say or else by its extension: .apm maps,
.npy, .npz and .mat arrays and HDF5 datasets (var: the array, variable or dataset path such as
"/group/beam", default the first 2-D numeric one), greyscale TIFF and PNG frames (the value is the
amplitude, the phase 0), and .re/.im tables (either name opens the pair). frame picks the frame of
a stack of fields: a 3-D .npy array (frames x rows x columns, C or Fortran order), an .npz member
or 3-D HDF5 dataset named by var, a MATLAB H x W x N variable named by var (frame k is its
v(:, :, k + 1)), the pages of a TIFF; only its shown samples are read. Each sample is
amplitude / 255 * exp(1j * phase * pi / 120) of the displayed amplitude byte and phase step. A
file that cannot be read raises OSError (FileNotFoundError, IsADirectoryError, PermissionError);
one that is refused raises ValueError with the program's message. What the reader had to say about odd tables comes as a warning.)");

  m.def("show", &Show, py::arg("field"), py::arg("name") = "array",
        R"(Opens the Orvanel window on the field, titled with name, and returns once it shows it.

The array goes to the window whole up to 4096 x 4096 samples (the window then zooms into its
own samples), a larger one as the samples the display shows, through a temporary .npy in a
private folder, which the
window removes once it has read it; a window that cannot show the field (no display, say)
raises RuntimeError with its message, and leaves no file. The window is the orvanel program
installed beside this module, or that of the build folder; the environment variable
ORVANEL_PROGRAM names another. Returns the window's subprocess.Popen.)");
}
