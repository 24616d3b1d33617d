#pragma once
// The whole data model of the viewer: the field, the legend and their bookkeeping. Plain data,
// handed by reference to whatever reads or writes it. The pictures drawn from it live beside it
// (render/Raster.h).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/GridMemory.h"
#include "model/Types.h"

namespace orvanel {

// Grids are indexed [x][y]: column first, so the rows of column 0 come first in memory. The field
// grid has the display grid's size (256 x 256 unless the viewer is told otherwise).
template <typename Element>
class DisplayGrid {
 public:
  // One column: its rows side by side.
  template <typename Sample>
  struct Column {
    Sample* samples;
    std::size_t rows;
    Sample& operator[](std::size_t y) const { return samples[y]; }
    Sample* data() const { return samples; }
    Sample* begin() const { return samples; }
    Sample* end() const { return samples + rows; }
    std::size_t size() const { return rows; }
    void fill(const Element& s) const { std::fill(begin(), end(), s); }
  };
  // The columns in order; a column is valid while its iterator is.
  template <typename Sample>
  class ColumnIterator {
   public:
    ColumnIterator(Sample* at, std::size_t rows) : column_{at, rows} {}
    Column<Sample>& operator*() { return column_; }
    ColumnIterator& operator++() {
      column_.samples += column_.rows;
      return *this;
    }
    bool operator!=(const ColumnIterator& other) const {
      return column_.samples != other.column_.samples;
    }

   private:
    Column<Sample> column_;
  };

  DisplayGrid() : DisplayGrid(kFieldSize, kFieldSize) {}
  DisplayGrid(int width, int height)
      : width_(width), height_(height), samples_(std::size_t(width) * std::size_t(height)) {}

  Column<Element> operator[](std::size_t x) {
    return {samples_.data() + x * std::size_t(height_), std::size_t(height_)};
  }
  Column<const Element> operator[](std::size_t x) const {
    return {samples_.data() + x * std::size_t(height_), std::size_t(height_)};
  }
  Column<Element> front() { return (*this)[0]; }
  Column<const Element> front() const { return (*this)[0]; }
  ColumnIterator<Element> begin() { return {samples_.data(), std::size_t(height_)}; }
  ColumnIterator<Element> end() {
    return {samples_.data() + samples_.size(), std::size_t(height_)};
  }
  ColumnIterator<const Element> begin() const { return {samples_.data(), std::size_t(height_)}; }
  ColumnIterator<const Element> end() const {
    return {samples_.data() + samples_.size(), std::size_t(height_)};
  }
  std::size_t size() const { return std::size_t(width_); }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A grid of the new size, every sample 0 (a grid of the same size keeps its samples).
  void Resize(int width, int height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    samples_.assign(std::size_t(width) * std::size_t(height), Element{});
  }
  Element* Data() { return samples_.data(); }
  const Element* Data() const { return samples_.data(); }
  friend bool operator==(const DisplayGrid&, const DisplayGrid&) = default;

 private:
  int width_;
  int height_;
  std::vector<Element, GridAllocator<Element>> samples_;
};

using FieldGrid = DisplayGrid<ApSample>;

using LegendGrid = std::array<std::array<ApSample, kLegendSize>, kLegendSize>;
// The magnitude of each shown sample in single precision, [x][y] like fieldMap, in the input's
// own unit (the scales divide by the peak): what the log and power-law scales read, since an
// amplitude byte resolves only 48 dB. A map's samples have only their bytes, A / 255.
using MagnitudeGrid = DisplayGrid<float>;

struct MapSize {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const MapSize&, const MapSize&) = default;
};

struct FieldStore {
  FieldGrid fieldMap{};
  LegendGrid legendMap{};
  MagnitudeGrid magnitudes{};  // inside the extent; 0 outside it
  // The visible extent: columns 0..lastCol and rows 0..lastRow, both included.
  int lastCol = 0;
  int lastRow = 0;
  // The input column and row that display column x and row y show (empty: x and y themselves).
  std::vector<std::uint64_t> inputCols;
  std::vector<std::uint64_t> inputRows;
  MapSize mapHeader{};  // size of the last map file loaded
  float scaleX = 0.0f;  // resampling factors of the last map load, single precision on purpose
  float scaleY = 0.0f;
  bool mapLoaded = false;
  std::uint8_t phaseOffset = 0;
  std::uint8_t prevPhaseOffset = 0;
  std::uint8_t animStep = 0;  // 0..29
  std::int32_t markerX = 0;
  std::int32_t markerY = 0;
  // The whole input's columns and rows, of which the display shows a region (0: not known).
  std::uint64_t inputWidth = 0;
  std::uint64_t inputHeight = 0;
};

}  // namespace orvanel
