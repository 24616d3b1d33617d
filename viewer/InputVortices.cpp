/*
 * Converts vortex positions between the display grid and the input's own samples, and finds
 * vortices over the input at full precision. PlacementOf reads the viewer's scales and the input
 * sample under display pixel (0, 0). InputToDisplay uses that placement one way and ShownVortices
 * the other, and VorticesOnDisplay keeps the vortices that land on the grid. InputVortexSearchOf
 * copies from the viewer what a search needs, so FindInputVortices takes only that copy, not the
 * viewer, and reads the file row by row through FieldRows. VortexCsv writes either kind of list.
 */
#include "viewer/InputVortices.h"

#include <atomic>
#include <charconv>
#include <memory>
#include <thread>

#include "formats/FieldRows.h"
#include "viewer/Batch.h"

namespace orvanel {

namespace {

// Rounds with InThousandths, then prints the shortest form with to_chars; if the 32-byte buffer is
// too small, end falls back to buffer and the text is empty.
std::string Thousandths(double value) {
  value = InThousandths(value);
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc() ? end : buffer);
}

}  // namespace

DisplayPlacement PlacementOf(const Viewer& viewer) {
  DisplayPlacement placement;
  placement.scaleX = viewer.FieldScaleX();
  placement.scaleY = viewer.FieldScaleY();
  // A region's own samples start at its corner.
  if (const auto corner = viewer.InputSampleAt(0, 0)) {
    placement.cornerX = double(corner->first);
    placement.cornerY = double(corner->second);
  }
  // When the viewer gives no sample at (0, 0), the corner stays at 0 and only the scales apply.
  return placement;
}

Vortex InputToDisplay(const Vortex& input, const DisplayPlacement& placement) {
  // The corner is taken off before ToDisplay applies the scales. ShownVortices does the reverse:
  // ToInputSamples first, then the corner added.
  return ToDisplay({input.x - placement.cornerX, input.y - placement.cornerY, input.charge},
                   placement.scaleX, placement.scaleY);
}

std::vector<Vortex> VorticesOnDisplay(std::span<const ListedVortex> listed,
                                      const DisplayPlacement& placement, int lastCol, int lastRow) {
  std::vector<Vortex> shown;
  for (const ListedVortex& v : listed) {
    const Vortex d = InputToDisplay(v.input, placement);
    // The bounds are inclusive: with lastCol 511, x 511.0 is kept and x 511.4 is dropped, as is
    // any negative position.
    if (d.x >= 0.0 && d.y >= 0.0 && d.x <= double(lastCol) && d.y <= double(lastRow))
      shown.push_back(d);
  }
  return shown;
}

std::vector<ListedVortex> ShownVortices(Viewer& viewer) {
  const DisplayPlacement placement = PlacementOf(viewer);
  std::vector<ListedVortex> listed;
  for (const Vortex& v : viewer.FieldVortices()) {
    Vortex m = ToInputSamples(v, placement.scaleX, placement.scaleY);
    m.x += placement.cornerX;
    m.y += placement.cornerY;
    listed.push_back({v, m});
  }
  return listed;
}

std::string VortexCsv(std::span<const ListedVortex> vortices) {
  // map_x and map_y hold the input position; x and y hold the display one.
  std::string csv = "x,y,charge,map_x,map_y\n";
  for (const ListedVortex& v : vortices)
    csv += Thousandths(v.display.x) + "," + Thousandths(v.display.y) + "," +
           std::to_string(v.display.charge) + "," + Thousandths(v.input.x) + "," +
           Thousandths(v.input.y) + "\n";
  return csv;
}

InputVortexSearch InputVortexSearchOf(const Viewer& viewer) {
  const Viewer::FieldSource& source = viewer.ShownFieldSource();
  InputVortexSearch search;
  search.path = source.path;
  search.variable = source.variable;
  search.frame = source.frame;
  search.region = source.region;
  search.threshold = viewer.VortexRule();
  search.placement = PlacementOf(viewer);
  return search;
}

Status FindInputVortices(const InputVortexSearch& search, const std::function<bool()>& carryOn,
                         std::vector<ListedVortex>* found, bool* atFullResolution,
                         std::string* why) {
  // The outputs are reset first, so every early return leaves an empty list and false.
  found->clear();
  *atFullResolution = false;
  if (search.path.empty()) {
    if (why != nullptr) *why = "not read from a file of its own";
    // A field that came from no file of its own is not an error: the status is fine and why says
    // why nothing was searched.
    return {};
  }
  std::unique_ptr<FieldRows> rows;
  // An open that succeeds but gives no rows means the file is not read row by row; its fine status
  // is returned with nothing searched.
  if (Status opened = FieldRows::Open(search.path, search.variable, search.frame, &rows, why);
      !opened || !rows)
    return opened;
  Viewport viewport;
  viewport.region = search.region;
  if (const std::string wrong = CheckViewport(viewport, rows->Rows(), rows->Cols()); !wrong.empty())
    return Refuse(search.path, wrong);
  const Region region = ShownRegion(viewport, rows->Rows(), rows->Cols());
  // The file opened a second time for the finder's second band, which reads its own rows in
  // order from a thread of its own; where it cannot be, the search reads in one band.
  std::unique_ptr<FieldRows> lowerRows;
  // This second open reports no reason. Any failure, or a size that differs from the first, just
  // drops it, and the finder reads in order in one band.
  if (Status again = FieldRows::Open(search.path, search.variable, search.frame, &lowerRows);
      !again || !lowerRows || lowerRows->Rows() != rows->Rows() ||
      lowerRows->Cols() != rows->Cols())
    lowerRows.reset();
  // Reads on the calling thread use rows; reads from any other thread, the second band's, use
  // lowerRows.
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> stopped{false};
  std::atomic<FieldRows*> failed{nullptr};
  const ComplexRowReader reader = [&](std::int64_t row, std::complex<double>* out) {
    // Rows count from the region's top, so carryOn is asked at rows 0, 64, 128 and so on.
    if (carryOn && (row & 63) == 0 && !carryOn()) {
      stopped = true;
      return false;
    }
    FieldRows& from = std::this_thread::get_id() == caller ? *rows : *lowerRows;
    if (from.Read(std::int64_t(region.y) + row, std::int64_t(region.x), std::int64_t(region.width),
                  out))
      return true;
    // The reader that failed is recorded, so that its own Failure is the one reported.
    failed = &from;
    return false;
  };
  VortexFinder finder;
  if (!finder.Find(std::int64_t(region.width), std::int64_t(region.height), reader,
                   search.threshold, lowerRows ? RowAccess::kConcurrent : RowAccess::kInOrder)) {
    // A stop also makes Find fail, so it is checked before any read failure.
    if (stopped) return Refuse(search.path, "the search for vortices was stopped");
    return failed != nullptr ? failed.load()->Failure() : rows->Failure();
  }
  const std::vector<Vortex>& inRegion = finder.Found();
  found->reserve(inRegion.size());
  for (const Vortex& v : inRegion) {
    // The finder's positions are relative to the region, so its corner is added to give input
    // samples.
    const Vortex input{v.x + double(region.x), v.y + double(region.y), v.charge};
    found->push_back({InputToDisplay(input, search.placement), input});
  }
  *atFullResolution = true;
  return {};
}

}  // namespace orvanel
