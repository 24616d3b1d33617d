#pragma once
// Optical vortices of a field: the places its phase winds around, with their charges.
//
// The charge of a cell (the square between four neighbouring samples) is the phase winding around
// it, counter-clockwise on screen (top-left, bottom-left, bottom-right, top-right), in turns: +1
// winds the way the legend does. Each edge's difference is the principal one, taken once in the
// direction of growing column or row, so the charges of neighbouring cells add up to the winding
// around them, exact half turns included. Most cells count on their own; cells are summed only
// where the samples do not resolve the phase around them:
//   - samples that carry no phase (amplitude 0 in an 8-bit map, a complex 0) join the cells
//     around them;
//   - a line of zeros, across which the field changes sign (the dark ring of a Laguerre-Gauss
//     beam), makes each edge crossing it a half turn beyond the drift of its neighbours; cells
//     with two such edges are chained along the line, whose charges then cancel;
//   - vortices whose net charge Q (|Q| >= 2) lies within |Q| / pi + 0.25 samples of their centre
//     count as one: around a core that tight the phase changes by more than half a turn from one
//     sample to the next, so its sampled pieces are not vortices the samples resolve. A
//     high-order core counts as one vortex of its charge.
// A group that reaches the edge of the field is dropped: its charge is not known.
//
// Positions are in sample units, sample (i, j) at (i, j). A single cell's vortex is the zero of
// the quadratics that best fit Re and Im over the 3 or 4 samples around it each way, reached by
// Newton's method from the zero of the least-squares planes over the cell's corners, and kept
// inside the cell; a group's place is the charge-weighted mean of its cells' plane zeros; a core
// of charge Q has its place from the paraboloid that best fits |z|^(2/|Q|) around it, which is
// r^2 near a core.

#include <complex>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/FieldStore.h"
#include "model/Types.h"

namespace orvanel {

struct Vortex {
  double x = 0.0;
  double y = 0.0;
  int charge = 0;  // turns of phase counter-clockwise on screen around it
  friend bool operator==(const Vortex&, const Vortex&) = default;
};

// Drops vortices in faint surroundings (noise makes vortices where the field is weak): a vortex
// counts when the brightest of its cell's corners reaches minAmplitude times the largest
// amplitude among the samples within window / 2 rows and columns of the cell. 0 keeps them all.
struct VortexThreshold {
  double minAmplitude = 0.0;  // 0..1
  int window = 11;            // odd, 1..kMaxVortexWindow samples
  friend bool operator==(const VortexThreshold&, const VortexThreshold&) = default;
};
constexpr int kMaxVortexWindow = 63;

// Reads "F[,W]", e.g. "0.1" or "0.1,11" ('.' is always the decimal separator); a missing window
// keeps the default. Returns false with *error naming the text and the reason, and leaves
// *threshold unchanged.
bool ParseVortexThreshold(std::string_view text, VortexThreshold* threshold, std::string* error);

// Fill out[0 .. width - 1] with row `row` of the field (row 0 at the top); false stops the search.
// The finder asks for every row once, in order, and afterwards for the rows around high-order
// cores again.
using ComplexRowReader = std::function<bool(std::int64_t row, std::complex<double>* out)>;
using SampleRowReader = std::function<bool(std::int64_t row, ApSample* out)>;

// How the finder may call a row reader. kInOrder: on the calling thread, as above. kConcurrent
// (a reader of samples in memory, safe to call from any thread): a large field is searched in
// two bands at once, each read in order from its own thread, and rows may be read twice; the
// list is the same either way.
enum class RowAccess { kInOrder, kConcurrent };

// The vortices of a width x height field read row by row, sorted by y, then x; only a few rows
// are held at a time (window + 5 at most). A sample that is not finite carries no phase. Returns
// false, with *found empty, when the reader stops the search. Phase bytes 240..255 count as one
// turn lower.
bool FindVortices(std::int64_t width, std::int64_t height, const ComplexRowReader& rows,
                  const VortexThreshold& threshold, std::vector<Vortex>* found);
bool FindVortices(std::int64_t width, std::int64_t height, const SampleRowReader& rows,
                  const VortexThreshold& threshold, std::vector<Vortex>* found);

// The vortices of the columns 0..lastCol and rows 0..lastRow of a grid of `columns` columns
// indexed [x][y], sample (x, y) at samples[x * columnStride + y]. Nothing is found in an extent
// beyond the grid's columns or beyond the column stride. A threshold outside its ranges is
// brought into them (an even window grows by one).
std::vector<Vortex> FindVortices(const ApSample* samples, int columns, int columnStride,
                                 int lastCol, int lastRow, const VortexThreshold& threshold = {});
std::vector<Vortex> FindVortices(const FieldGrid& grid, int lastCol, int lastRow,
                                 const VortexThreshold& threshold = {});
std::vector<Vortex> FindVortices(const LegendGrid& grid, int lastCol, int lastRow,
                                 const VortexThreshold& threshold = {});

// The finder places single cells' vortices eight at a time where the processor has the vectors
// for it, with the operations of one at a time in the same order, and looks for cores around
// many seeds on two threads, taking what they find in the order of the seeds: the same list bit
// for bit as one step at a time. On, it takes one step at a time everywhere, so that the two can
// be compared.
void FindVorticesOneStepAtATime(bool on);

struct VortexSearchMemory;

// The finder keeping its working memory from one call to the next, for callers that find
// vortices again and again.
class VortexFinder {
 public:
  VortexFinder();
  ~VortexFinder();
  VortexFinder(const VortexFinder&) = delete;
  VortexFinder& operator=(const VortexFinder&) = delete;

  // What FindVortices gives; the list stays until the next call.
  const std::vector<Vortex>& Find(const ApSample* samples, int columns, int columnStride,
                                  int lastCol, int lastRow, const VortexThreshold& threshold = {});
  const std::vector<Vortex>& Find(const FieldGrid& grid, int lastCol, int lastRow,
                                  const VortexThreshold& threshold = {});
  // False, with an empty list, when the reader stops the search.
  bool Find(std::int64_t width, std::int64_t height, const ComplexRowReader& rows,
            const VortexThreshold& threshold, RowAccess access = RowAccess::kInOrder);
  bool Find(std::int64_t width, std::int64_t height, const SampleRowReader& rows,
            const VortexThreshold& threshold);
  const std::vector<Vortex>& Found() const { return found_; }

 private:
  std::unique_ptr<VortexSearchMemory> memory_;
  std::vector<Vortex> found_;
};

// A vortex placed in the input's own samples: display index k shows input sample k * scale
// (the picking factors of LoadedField, 1 where the input fits).
Vortex ToInputSamples(const Vortex& vortex, float scaleX, float scaleY);
// The other way: where a vortex found in the input's samples falls on the display grid.
Vortex ToDisplay(const Vortex& vortex, float scaleX, float scaleY);

}  // namespace orvanel
