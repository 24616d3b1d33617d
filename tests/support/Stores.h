#pragma once
// Fixtures shared by the view tests: a field store with the two pictures drawn from it, on the
// heap (they are a few hundred KiB), varied fields, and the views drawn with given settings.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "formats/map/MapFile.h"
#include "model/FieldStore.h"
#include "render/Raster.h"
#include "render/Views.h"
#include "support/RasterCompare.h"
#include "viewer/FieldCommit.h"

namespace orvanel::test {

// The store and its pictures in one value, as a view sees them.
struct Scene : FieldStore, RasterSet {};

inline std::unique_ptr<Scene> NewStore(int lastCol = kFieldSize - 1, int lastRow = kFieldSize - 1) {
  auto scene = std::make_unique<Scene>();
  scene->lastCol = static_cast<std::uint8_t>(lastCol);
  scene->lastRow = static_cast<std::uint8_t>(lastRow);
  return scene;
}

// A map loaded into a scene as the viewer loads it: read, then committed.
inline Status LoadMapFrom(Scene& scene, ByteSource& source, const std::string& name) {
  auto loaded = std::make_unique<LoadedField>();
  if (Status read = ReadMap(source, name, loaded.get()); !read) return read;
  CommitLoadedField(scene, scene, *loaded);
  return {};
}
inline Status LoadMapInto(Scene& scene, const std::string& path) {
  auto loaded = std::make_unique<LoadedField>();
  if (Status read = ReadMapFile(path, loaded.get()); !read) return read;
  CommitLoadedField(scene, scene, *loaded);
  return {};
}

inline ViewSettings IntensityBoxes(bool re2, bool im2) {
  ViewSettings s;
  s.re2 = re2;
  s.im2 = im2;
  return s;
}
inline ViewSettings HologramTilt(int holX, int holY) {
  ViewSettings s;
  s.holX = holX;
  s.holY = holY;
  return s;
}
inline ViewSettings AnimationFrame(std::uint8_t animStep) {
  ViewSettings s;
  s.animStep = animStep;
  return s;
}

inline void Draw(Scene& scene, View view, const ViewSettings& settings = {}) {
  DrawView(view, scene, scene, settings);
}

// The magnitudes as a map's load leaves them: each amplitude byte over 255.
inline void MagnitudesOfBytes(FieldStore& store) {
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store.magnitudes[x][y] = float(store.fieldMap[x][y].amplitude) * (1.0f / 255.0f);
}

// Every amplitude and every phase byte, 240..255 included, spread over the grid.
inline void FillVariedField(FieldStore& store) {
  for (int x = 0; x < kFieldSize; ++x)
    for (int y = 0; y < kFieldSize; ++y)
      store.fieldMap[x][y] = {static_cast<std::uint8_t>(x * 7 + y * 3),
                              static_cast<std::uint8_t>(x + y * 17)};
  MagnitudesOfBytes(store);
}

inline void FillField(FieldStore& store, ApSample s) {
  for (auto& column : store.fieldMap) column.fill(s);
  MagnitudesOfBytes(store);
}

inline void FillLegend(FieldStore& store, ApSample s) {
  for (auto& column : store.legendMap) column.fill(s);
}

}  // namespace orvanel::test
