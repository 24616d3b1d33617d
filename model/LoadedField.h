#pragma once
// What a reader hands over: the samples that the display shows and their extent, gathered before
// anything in the field store changes. Readers fill it and write no pixel; the commit of a load
// puts it into the store in one place.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/FieldStore.h"

namespace orvanel {

struct LoadedField {
  // [x][y] like fieldMap, of the display grid's size; only columns 0..lastCol and rows
  // 0..lastRow are used.
  FieldGrid samples{};
  // The magnitudes of the samples in single precision, [x * samples.Height() + y], in any unit;
  // empty when the input has only its amplitude bytes (a map).
  std::vector<float> magnitudes;
  int lastCol = 0;
  int lastRow = 0;
  // The input column shown at display column x, and the input row at display row y (their first
  // sample, for a mean); empty where they are x and y themselves.
  std::vector<std::uint64_t> inputCols;
  std::vector<std::uint64_t> inputRows;
  // The picking factors from display to the input's own samples (1 where the input fits).
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  // The whole input's columns and rows (0 where not known: the Re/Im tables).
  std::uint64_t inputWidth = 0;
  std::uint64_t inputHeight = 0;
  // The size of an amplitude-phase map file; a map load alone sets mapHeader, scaleX, scaleY.
  std::optional<MapSize> mapHeader;
  // What the user should know about how the input was read (empty when nothing is odd).
  std::string note;
  // The number of frames of the stack of fields the field is a frame of; 0 for a file of one
  // field.
  std::uint64_t stackFrames = 0;
  // The largest magnitude of the samples shown, in the input's own unit: the amplitude scale M
  // of the field alone (0 for a map, whose samples are bytes already; infinite only for samples
  // beyond the double range).
  double shownPeak = 0.0;
};

}  // namespace orvanel
