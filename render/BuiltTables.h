#pragma once
// Tables of exact values that a start would otherwise compute: the legend and the intensity
// view's grey of every amplitude and phase byte. orvanel-make-tables computes them while the
// program is built, with the very functions below (so the same arithmetic, the same C library
// and the same compiler options), and writes them out as constants. A start then reads a few
// pages of the program's file instead of running 15,360 extended-precision roundings, 480
// sines and cosines and 65,536 levels, and faulting in the pages they are written to.

#include <array>
#include <cstdint>

#include "model/FieldStore.h"
#include "model/Legend.h"

namespace orvanel {

// The intensity view's grey level of every amplitude and phase byte for one setting of the Re2
// and Im2 boxes: [amplitude][phase].
using IntensityLevels = std::array<std::array<std::uint8_t, 256>, 256>;
IntensityLevels BuildIntensityLevels(bool re2, bool im2);

// The levels with both boxes ticked, as a viewer starts, made when the program was built (the
// legend, kBuiltLegend, is declared in model/Legend.h).
extern const IntensityLevels kBuiltIntensityLevels;

}  // namespace orvanel
