#pragma once
// Zoom and pan of the window's picture area over a field: how many screen pixels one input
// sample takes and which input point lies at the area's top-left, and from that the viewport
// that shows it (the display grid at one grid pixel per screen pixel, from the area's top-left).

#include <cstdint>

#include "model/Viewport.h"

namespace orvanel {

// The most screen pixels one input sample may take.
constexpr double kMostZoom = 64.0;
// One zoom step (the wheel's notch, Ctrl + and Ctrl -).
constexpr double kZoomStep = 1.25;

struct ZoomArea {
  int width = kFieldSize;  // the picture area in screen pixels
  int height = kFieldSize;
  std::uint64_t cols = 1;  // the whole input
  std::uint64_t rows = 1;
};

struct ZoomView {
  double zoom = 1.0;  // screen pixels per input sample
  double left = 0.0;  // the input column and row (fractions of a sample too) at the area's (0, 0)
  double top = 0.0;
  friend bool operator==(const ZoomView&, const ZoomView&) = default;
};

// The zoom at which the whole input fits the area, one scale for both directions.
double FitZoom(const ZoomArea& area);
// The whole input, fitted, from the top-left.
ZoomView Fitted(const ZoomArea& area);
// The zoom kept between the smaller of fit and 1:1 and kMostZoom (or fit, when larger), and the
// top-left kept so that the area shows no blank beyond the input's right or bottom edge where
// the input is larger than the area, and none before its left or top edge.
ZoomView Clamped(ZoomView view, const ZoomArea& area);
// The zoom times factor, the input point under area pixel (x, y) staying under it.
ZoomView ZoomedAround(const ZoomView& view, double factor, double x, double y,
                      const ZoomArea& area);
// 1:1, one input sample per screen pixel, around area pixel (x, y).
ZoomView OneToOne(const ZoomView& view, double x, double y, const ZoomArea& area);
// The picture moved by dx, dy screen pixels (right and down: the input moves with the pointer).
ZoomView Panned(const ZoomView& view, double dx, double dy, const ZoomArea& area);

// The viewport that shows the view: the region of whole samples from the top-left that fits the
// area at the zoom, onto a grid of the screen pixels they cover (within the area, 4 .. 4096),
// fitted with one scale for both directions, picked.
Viewport ViewportOf(const ZoomView& view, const ZoomArea& area);

}  // namespace orvanel
