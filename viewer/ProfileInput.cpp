/*
 * Measures a profile line either from the file, read at full precision span by span through
 * FieldRows, or from the bytes the display holds. MeasureInputProfile and MeasureNpyProfile open
 * the file; when it reads row by row, MeasureRows feeds MeasureProfile a span reader that refuses
 * any sample that is not finite. MeasureShown uses the held bytes only at scale 1.
 * MeasureShownProfile carries the line onto the display grid through the viewer's mapping,
 * measures it there and carries each sample back. Measured turns a read error and a line error
 * into one Status.
 */
#include "viewer/ProfileInput.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>

#include "formats/FieldRows.h"
#include "model/Types.h"

namespace orvanel {

namespace {

// A read error comes before the line's own error, which is refused with the path.
Status Measured(const std::string& path, bool measured, const std::string& lineError,
                Status readError) {
  if (!readError) return readError;
  if (!measured) return Refuse(path, lineError);
  return {};
}

Status MeasureRows(FieldRows& rows, const std::string& path, const ProfileLine& line,
                   std::vector<ProfileSample>* samples) {
  Status refusal;
  const ComplexSpanReader read = [&](std::int64_t row, std::int64_t firstCol, std::int64_t count,
                                     std::complex<double>* out) {
    // Each span is checked after reading; the first sample with a NaN or infinite part stops the
    // measure with a refusal naming its row and column.
    if (!rows.Read(row, firstCol, count, out)) return false;
    for (std::int64_t i = 0; i < count; ++i) {
      if (std::isfinite(out[i].real()) && std::isfinite(out[i].imag())) continue;
      // NaN when either part is NaN; otherwise one part is infinite.
      const bool nan = std::isnan(out[i].real()) || std::isnan(out[i].imag());
      refusal =
          Refuse(path, "the sample at row " + std::to_string(row) + ", column " +
                           std::to_string(firstCol + i) + " is " + (nan ? "NaN" : "infinite"));
      return false;
    }
    return true;
  };
  std::string error;
  const bool measured = MeasureProfile(std::int64_t(rows.Cols()), std::int64_t(rows.Rows()), line,
                                       read, samples, &error);
  // When the reader refused nothing, rows.Failure() is passed, so that a failed read of the file
  // still comes out.
  return Measured(path, measured, error, refusal.Ok() ? rows.Failure() : refusal);
}

// The samples the display holds: amplitude bytes over 255, phase steps of a turn.
ComplexSpanReader HeldSamples(const FieldStore& store) {
  // Captures the store by reference, so the reader must not outlive it. fieldMap is indexed column
  // first, then row; phase step p becomes the angle p * pi / (kPhaseSteps / 2).
  return [&store](std::int64_t row, std::int64_t firstCol, std::int64_t count,
                  std::complex<double>* out) {
    for (std::int64_t i = 0; i < count; ++i) {
      const ApSample s = store.fieldMap[std::size_t(firstCol + i)][std::size_t(row)];
      out[i] = std::polar(s.amplitude / 255.0, s.phase * kPi / (kPhaseSteps / 2));
    }
    return true;
  };
}

// The field as the display holds it, its samples taken as the input's own.
Status MeasureShown(const std::string& path, const Viewer& viewer, const ProfileLine& line,
                    std::vector<ProfileSample>* samples) {
  // Only at scale 1 on both axes is each held sample one input sample.
  if (viewer.FieldScaleX() != 1.0f || viewer.FieldScaleY() != 1.0f)
    return Refuse(path,
                  "the field is larger than the display, which holds only some of its samples; "
                  "--profile reads every sample of a .npy file");
  const FieldStore& store = viewer.Store();
  std::string error;
  // The extent measured is lastCol + 1 columns by lastRow + 1 rows.
  const bool measured = MeasureProfile(store.lastCol + 1, store.lastRow + 1, line,
                                       HeldSamples(store), samples, &error);
  return Measured(path, measured, error, {});
}

// Display positions per input position along an axis.
double PixelsPerSample(const DisplayAxis& axis) {
  // The display distance of one input sample, taken from the mapping at 0 and at 1.
  return DisplayPosition(axis, 1.0) - DisplayPosition(axis, 0.0);
}

}  // namespace

Status MeasureInputProfile(const std::string& path, const Viewer& viewer, const ProfileLine& line,
                           std::vector<ProfileSample>* samples) {
  std::unique_ptr<FieldRows> rows;
  if (Status opened = FieldRows::Open(path, viewer.FieldVariable(), viewer.FieldFrame(), &rows);
      !opened)
    return opened;
  // No rows means the field is not read row by row, so the display's samples stand in for it.
  if (rows) return MeasureRows(*rows, path, line, samples);
  return MeasureShown(path, viewer, line, samples);
}

bool ReadsNpyFile(const std::string& path) {
  if (path.empty()) return false;
  // Only a path whose reading resolves to kNpy counts; an empty path or a failed lookup does not.
  const Result<Reading> reading = ReadingFor(path, UnknownContent::kTables);
  return reading && *reading == Reading::kNpy;
}

Status MeasureNpyProfile(const std::string& path, const ProfileLine& line,
                         std::vector<ProfileSample>* samples, std::uint64_t frame) {
  std::unique_ptr<FieldRows> rows;
  if (Status opened = FieldRows::Open(path, {}, frame, &rows); !opened) return opened;
  // Unlike MeasureInputProfile, there is no fallback to the display here.
  if (!rows) return Refuse(path, "its field is not read row by row");
  return MeasureRows(*rows, path, line, samples);
}

Status MeasureShownProfile(const Viewer& viewer, const ProfileLine& line,
                           std::vector<ProfileSample>* samples) {
  const FieldStore& store = viewer.Store();
  if (!store.mapLoaded) return Refuse("no field is shown");
  const DisplayMapping mapping = viewer.ShownMapping();
  const std::int64_t cols = store.lastCol + 1;
  const std::int64_t rows = store.lastRow + 1;
  std::string error;
  // With an identity mapping the display samples are the input's, so the line is measured as it
  // stands.
  if (mapping.IsIdentity()) {
    if (!MeasureProfile(cols, rows, line, HeldSamples(store), samples, &error))
      return Refuse(error);
    return {};
  }
  // With 2^62 columns and rows as the extent, no bound of the real field can refuse the line here;
  // the bounds are checked on the display grid below.
  if (std::string refused = CheckProfileLine(std::int64_t(1) << 62, std::int64_t(1) << 62, line);
      !refused.empty())
    return Refuse(refused);
  // Display samples sit at pixel centres: display sample k at display position k + 0.5.
  ProfileLine shown = line;
  // For example, an input x0 that maps to display position 10.5 becomes display sample 10.
  shown.x0 = DisplayPosition(mapping.x, line.x0) - 0.5;
  shown.y0 = DisplayPosition(mapping.y, line.y0) - 0.5;
  shown.x1 = DisplayPosition(mapping.x, line.x1) - 0.5;
  shown.y1 = DisplayPosition(mapping.y, line.y1) - 0.5;
  // The count is taken from the input line, so both grids give the same number of samples.
  shown.count = ProfileSampleCount(line);
  if (const double length = std::hypot(line.x1 - line.x0, line.y1 - line.y0); length > 0.0) {
    // The unit vector across the line, scaled per axis to display pixels. For example, a
    // horizontal line with 0.5 pixels per sample on y and width 4 gives (0, 0.5) and a width of 2,
    // kept within 1..kMaxProfileWidth.
    const double acrossX = -(line.y1 - line.y0) / length * PixelsPerSample(mapping.x);
    const double acrossY = (line.x1 - line.x0) / length * PixelsPerSample(mapping.y);
    shown.width = int(std::clamp<long long>(Round(line.width * std::hypot(acrossX, acrossY)), 1,
                                            kMaxProfileWidth));
  }
  // The slack lets an end lie a rounding error past the grid; the clamps below then pull it onto
  // the grid.
  const double slack = 1e-9;
  for (const auto& [x, y] : {std::pair{shown.x0, shown.y0}, std::pair{shown.x1, shown.y1}})
    if (x < -slack || y < -slack || x > double(cols - 1) + slack || y > double(rows - 1) + slack)
      return Refuse(
          "the line runs outside the part of the field shown, whose samples are all "
          "the window holds of this input");
  const auto inside = [](double v, std::int64_t n) { return std::clamp(v, 0.0, double(n - 1)); };
  shown.x0 = inside(shown.x0, cols);
  shown.y0 = inside(shown.y0, rows);
  shown.x1 = inside(shown.x1, cols);
  shown.y1 = inside(shown.y1, rows);
  if (!MeasureProfile(cols, rows, shown, HeldSamples(store), samples, &error)) return Refuse(error);
  for (ProfileSample& sample : *samples) {
    // Each sample goes back through its pixel centre to an input position, and s becomes its
    // distance from the input line's start.
    sample.x = InputPosition(mapping.x, sample.x + 0.5);
    sample.y = InputPosition(mapping.y, sample.y + 0.5);
    sample.s = std::hypot(sample.x - line.x0, sample.y - line.y0);
  }
  return {};
}

}  // namespace orvanel
