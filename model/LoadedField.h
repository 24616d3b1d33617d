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
  // [x][y] like fieldMap; only columns 0..lastCol and rows 0..lastRow are used.
  FieldGrid samples{};
  // The magnitudes of the samples in single precision, [x * kFieldSize + y], in any unit; empty
  // when the input has only its amplitude bytes (a map).
  std::vector<float> magnitudes;
  std::uint8_t lastCol = 0;
  std::uint8_t lastRow = 0;
  // The picking factors from display to the input's own samples (1 where the input fits).
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  // The size of an amplitude-phase map file; a map load alone sets mapHeader, scaleX, scaleY.
  std::optional<MapSize> mapHeader;
  // What the user should know about how the input was read (empty when nothing is odd).
  std::string note;
};

}  // namespace orvanel
