#pragma once
// The legend: one helical phase dislocation, whose every ring and phase step shows the colour a
// view gives that amplitude and phase.

#include "model/FieldStore.h"

namespace orvanel {

// Fills legendMap with one helical dislocation centred on [32][32]: rings of radius 0..31.5
// pixels sampled at every phase step, the last write to a sample winning.
void BuildLegend(LegendGrid& legend);

// The legend as BuildLegend makes it in an empty grid: every viewer starts from a copy. It was
// made while the program was built (tools/MakeTables.cpp), by this BuildLegend, so that a start
// reads it instead of computing it.
const LegendGrid& BuiltLegend();
extern const LegendGrid kBuiltLegend;

}  // namespace orvanel
