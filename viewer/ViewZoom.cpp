/*
 * Works out the zoom and pan of the picture area in input samples. Each change (ZoomedAround,
 * OneToOne, Panned) builds a new view and passes it through Clamped, which keeps the zoom and
 * top-left in bounds. ViewportOf turns a view into a region of whole samples and a grid size, with
 * AxisOf doing the same for each axis. GridRoom keeps the area within kMinGrid..kMaxGrid, so the
 * zoom limits and the viewport use the same room.
 */
#include "viewer/ViewZoom.h"

#include <algorithm>
#include <cmath>

#include "model/Types.h"

namespace orvanel {

namespace {

// The part of the area a grid can cover.
int GridRoom(int pixels) { return std::clamp(pixels, kMinGrid, kMaxGrid); }

// The first whole sample at an input coordinate, a hair below an integer counting as it.
std::uint64_t FirstSample(double at) {
  // The 1e-9 makes 2.9999999999 count as 3; any negative start becomes sample 0.
  return at <= 0.0 ? 0 : std::uint64_t(std::floor(at + 1e-9));
}

struct Axis {
  std::uint64_t first;
  std::uint64_t count;
  int pixels;
};

Axis AxisOf(double start, double zoom, int room, std::uint64_t n) {
  // The whole samples that fit: a room of 800 at zoom 3 gives 266.
  const double fits = std::floor(double(room) / zoom + 1e-9);
  const std::uint64_t count = std::clamp<std::uint64_t>(fits < 1.0          ? 1
                                                        : fits >= double(n) ? n
                                                                            : std::uint64_t(fits),
                                                        1, n);
  // The first sample is pulled back so the region stays inside the input: with n 1000, count 266
  // and start 900, first becomes 734.
  const std::uint64_t first = std::min(FirstSample(start), n - count);
  const long long pixels = Round(double(count) * zoom);
  return {first, count, int(std::clamp<long long>(pixels, kMinGrid, room))};
}

}  // namespace

double FitZoom(const ZoomArea& area) {
  // The smaller of the two ratios, so the input fits both ways.
  return std::min(double(GridRoom(area.width)) / double(area.cols),
                  double(GridRoom(area.height)) / double(area.rows));
}

ZoomView Fitted(const ZoomArea& area) { return {FitZoom(area), 0.0, 0.0}; }

ZoomView Clamped(ZoomView view, const ZoomArea& area) {
  const double fit = FitZoom(area);
  // A large input may zoom out to fit and a small one only down to 1:1; the top is kMostZoom, or
  // fit when fit is larger.
  view.zoom = std::clamp(view.zoom, std::min(fit, 1.0), std::max(fit, kMostZoom));
  const auto edge = [&view](double start, int room, std::uint64_t n) {
    const double last = double(n) - double(GridRoom(room)) / view.zoom;
    // The last start that leaves no blank past the far edge; when the input is narrower than the
    // area it is negative, and 0 is used.
    return std::clamp(start, 0.0, std::max(last, 0.0));
  };
  view.left = edge(view.left, area.width, area.cols);
  view.top = edge(view.top, area.height, area.rows);
  return view;
}

ZoomView ZoomedAround(const ZoomView& view, double factor, double x, double y,
                      const ZoomArea& area) {
  // The zoom is clamped first so the new scale is known; the input point under x is left + x /
  // zoom before and after.
  ZoomView zoomed = Clamped({view.zoom * factor, 0.0, 0.0}, area);
  zoomed.left = view.left + x / view.zoom - x / zoomed.zoom;
  zoomed.top = view.top + y / view.zoom - y / zoomed.zoom;
  return Clamped(zoomed, area);
}

ZoomView OneToOne(const ZoomView& view, double x, double y, const ZoomArea& area) {
  // A factor of 1 / zoom gives zoom 1 unless Clamped bounds it.
  ZoomView one = ZoomedAround(view, 1.0 / view.zoom, x, y, area);
  // Whole samples at the top-left, so that every sample is one pixel.
  one.left = std::floor(one.left + 0.5);
  one.top = std::floor(one.top + 0.5);
  return Clamped(one, area);
}

ZoomView Panned(const ZoomView& view, double dx, double dy, const ZoomArea& area) {
  // Screen pixels over zoom are samples; subtracting them makes the input follow the pointer.
  return Clamped({view.zoom, view.left - dx / view.zoom, view.top - dy / view.zoom}, area);
}

Viewport ViewportOf(const ZoomView& view, const ZoomArea& area) {
  const Axis x = AxisOf(view.left, view.zoom, GridRoom(area.width), area.cols);
  const Axis y = AxisOf(view.top, view.zoom, GridRoom(area.height), area.rows);
  Viewport viewport;
  viewport.gridWidth = x.pixels;
  viewport.gridHeight = y.pixels;
  viewport.region = {x.first, y.first, x.count, y.count};
  viewport.fit = Fit::kAspect;
  viewport.reduce = Reduce::kPick;
  return viewport;
}

}  // namespace orvanel
