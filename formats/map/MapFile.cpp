#include "formats/map/MapFile.h"

#include <algorithm>
#include <array>
#include <complex>
#include <memory>
#include <string>

#include "model/Picking.h"
#include "model/SampleConversion.h"

namespace orvanel {

namespace {

// Consecutive rows are read together up to this many bytes; a longer row is read on its own.
constexpr std::size_t kReadBudget = std::size_t(64) << 10;

std::uint16_t ReadLittle16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void PutLittle16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

}  // namespace

Status ReadMapSize(ByteSource& source, MapSize* size) {
  std::array<std::uint8_t, kMapHeaderBytes> header{};
  const std::size_t got = source.ReadAt(0, header.data(), header.size());
  if (got < header.size())
    return Refuse("the file holds " + std::to_string(got) +
                  " bytes, fewer than the 4-byte header of a map");
  size->width = ReadLittle16(header.data());
  size->height = ReadLittle16(header.data() + 2);
  return {};
}

Status ReadMap(ByteSource& source, const std::string& sourceName, LoadedField* out,
               const Viewport& viewport) {
  MapSize size;
  if (Status read = ReadMapSize(source, &size); !read) return read.About(sourceName);
  const std::string sizeText = std::to_string(size.width) + " x " + std::to_string(size.height);
  if (size.width == 0 || size.height == 0)
    return Refuse(sourceName, "the map is " + sizeText + " samples, which holds no field");

  const std::uint64_t width = size.width;
  const std::uint64_t needed = kMapHeaderBytes + kMapSampleBytes * width * size.height;
  if (source.Size() < needed)
    return Refuse(sourceName, "a " + sizeText + " map needs " + std::to_string(needed) +
                                  " bytes, the file holds " + std::to_string(source.Size()));

  if (std::string why = CheckViewport(viewport, size.height, size.width); !why.empty())
    return Refuse(sourceName, why);
  const DisplayPicking picking = PickDisplay(size.height, size.width, viewport);
  const int shownCols = picking.ShownCols();
  const int shownRows = picking.ShownRows();
  const std::vector<std::uint64_t>& colPick = picking.colIndex;
  const std::vector<std::uint64_t>& rowPick = picking.rowIndex;
  // The mean goes through complex samples: amplitude / 255 at the phase of its step.
  std::unique_ptr<ComplexGrid> z;
  if (picking.mean)
    z = std::make_unique<ComplexGrid>(shownCols, shownRows);
  else
    out->samples.Resize(picking.gridWidth, picking.gridHeight);

  // Only the picked rows are read, so the cost follows the display size and not the size of the
  // file, and of each row only the columns from the first picked to the last, so that a narrow
  // region of a wide map does not read whole rows. Picked rows that follow each other in the file
  // (all of them for a map that fits) are read together, up to a small buffer, when the whole
  // width is picked.
  const std::size_t rowBytes = kMapSampleBytes * size.width;
  const auto [firstPicked, lastPicked] = std::minmax_element(colPick.begin(), colPick.end());
  const std::uint64_t firstCol = shownCols > 0 ? *firstPicked : 0;
  const std::size_t spanBytes =
      shownCols > 0 ? kMapSampleBytes * std::size_t(*lastPicked - firstCol + 1) : rowBytes;
  const bool wholeRows = spanBytes == rowBytes;
  const int rowsPerRead =
      wholeRows ? static_cast<int>(std::max<std::size_t>(1, kReadBudget / rowBytes)) : 1;
  std::vector<std::uint8_t> buffer(spanBytes * std::size_t(std::min(rowsPerRead, shownRows)));
  for (int y = 0; y < shownRows;) {
    int count = 1;
    while (y + count < shownRows && count < rowsPerRead && rowPick[y + count] == rowPick[y] + count)
      ++count;
    const std::size_t want = spanBytes * std::size_t(count);
    const std::size_t got = source.ReadAt(
        kMapHeaderBytes + rowPick[y] * rowBytes + kMapSampleBytes * firstCol, buffer.data(), want);
    if (got != want)
      return Refuse(sourceName, "reading map rows " + std::to_string(rowPick[y]) + ".." +
                                    std::to_string(rowPick[y] + count - 1) + " stopped after " +
                                    std::to_string(got) + " of " + std::to_string(want) + " bytes");
    for (int k = 0; k < count; ++k) {
      const std::uint8_t* row = buffer.data() + spanBytes * std::size_t(k);
      for (int x = 0; x < shownCols; ++x) {
        const std::uint8_t* s = row + kMapSampleBytes * (colPick[std::size_t(x)] - firstCol);
        if (z)
          (*z)[std::size_t(x)][std::size_t(y + k)] =
              std::polar(s[0] / 255.0, s[1] * (kPi / (kPhaseSteps / 2)));
        else
          out->samples[std::size_t(x)][std::size_t(y + k)] = ApSample{s[0], s[1]};
      }
    }
    y += count;
  }

  if (z) {
    if (Status converted = FillFromComplex(*z, picking, sourceName, out); !converted)
      return converted;
    out->mapHeader = size;
    return {};
  }
  FillExtent(picking, out);
  out->mapHeader = size;
  out->magnitudes.clear();  // a map holds its amplitude bytes only
  return {};
}

Status ReadMapFile(const std::string& path, LoadedField* out, const Viewport& viewport) {
  const Result<std::unique_ptr<FileSource>> file = FileSource::Open(path);
  if (!file) return file.Failure();
  return ReadMap(**file, path, out, viewport);
}

std::array<std::uint8_t, kMapHeaderBytes> EncodeMapHeader(MapSize size) {
  std::array<std::uint8_t, kMapHeaderBytes> header{};
  PutLittle16(header.data(), size.width);
  PutLittle16(header.data() + 2, size.height);
  return header;
}

void EncodeMapRow(const ApSample* samples, std::size_t count, std::uint8_t* out) {
  for (std::size_t i = 0; i < count; ++i) {
    out[kMapSampleBytes * i] = samples[i].amplitude;
    out[kMapSampleBytes * i + 1] = samples[i].phase;
  }
}

std::vector<std::uint8_t> EncodeMap(const FieldStore& store) {
  const std::size_t width = std::size_t(store.lastCol) + 1;
  const std::size_t height = std::size_t(store.lastRow) + 1;
  std::vector<std::uint8_t> bytes(kMapHeaderBytes + kMapSampleBytes * width * height);
  const auto header =
      EncodeMapHeader({static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)});
  std::copy(header.begin(), header.end(), bytes.begin());
  std::vector<ApSample> row(width);
  for (std::size_t y = 0; y < height; ++y) {
    for (std::size_t x = 0; x < width; ++x) row[x] = store.fieldMap[x][y];
    EncodeMapRow(row.data(), width, bytes.data() + kMapHeaderBytes + kMapSampleBytes * width * y);
  }
  return bytes;
}

}  // namespace orvanel
