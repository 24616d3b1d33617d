/*
 * Reads one greyscale TIFF page or PNG picture from a ByteSource into a LoadedField, using libtiff
 * and libspng through the loaded Tiff() and Spng() libraries. Each reader first checks the header
 * (greyscale, sample type, size) and refuses anything else with a message naming sourceName. It
 * then asks PickDisplay which rows and columns the viewport shows, and decodes only as far as
 * those picks need. It fills a ComplexGrid with each sample as a real value (imaginary part 0) and
 * hands it to FillFromComplex. TIFF bytes come through client callbacks that move a TiffStream
 * cursor, and errors come through a thread-local string that a process-wide handler fills.
 */
#include "formats/picture/PictureFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "model/SampleConversion.h"
#include "platform/libraries/SpngLibrary.h"
#include "platform/libraries/TiffLibrary.h"

namespace orvanel {

namespace {

// A row or a tile larger than this is not a camera frame; its buffer is refused, not allocated.
constexpr std::uint64_t kMaxBlockBytes = std::uint64_t(64) << 20;
// The largest side libspng is allowed to take, and its limits on ancillary chunks (text, ICC
// profiles), which a frame does not need in any size.
constexpr std::uint32_t kMaxPngSide = std::uint32_t(1) << 24;
// Passed to spng_set_chunk_limits: the first bounds a single chunk, the second the total of chunks
// libspng keeps.
constexpr std::size_t kMaxPngChunk = std::size_t(16) << 20;
constexpr std::size_t kMaxPngChunkCache = std::size_t(64) << 20;

// How a pixel's bytes (in this machine's order) are a number.
enum class PixelType { kUnsigned, kSigned, kFloat };

// Reads with memcpy so that p need not be aligned. Integer widths other than 1 or 2 are read as 4
// bytes, and float widths other than 4 as 8. ReadTiffPage only passes 1, 2 or 4 for integers and 4
// or 8 for floats. For example, kUnsigned with 2 bytes {0x34, 0x12} gives 4660 on a little-endian
// machine.
double PixelValue(const std::uint8_t* p, PixelType type, int bytes) {
  switch (type) {
    case PixelType::kUnsigned:
      if (bytes == 1) return p[0];
      if (bytes == 2) {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
    case PixelType::kSigned:
      if (bytes == 1) return static_cast<std::int8_t>(p[0]);
      if (bytes == 2) {
        std::int16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
    case PixelType::kFloat:
      if (bytes == 4) {
        float v;
        std::memcpy(&v, p, 4);
        return v;
      }
      {
        double v;
        std::memcpy(&v, p, 8);
        return v;
      }
  }
  // Reached only if type holds a value outside the three enumerators.
  return 0.0;
}

// Built file-then-reason, e.g. "x.tif is a colour TIFF picture (RGB), not a field; ...".
Status ColourPicture(const std::string& sourceName, const std::string& format,
                     const std::string& what) {
  return Refuse(sourceName,
                "is a colour " + format + " picture (" + what +
                    "), not a field; Orvanel reads greyscale pictures",
                Status::Wording::kFileThenReason);
}

// ---- TIFF ----

// libtiff reports through global handlers; the reader keeps the first error of the read on its
// own thread and shows it in the refusal.
thread_local std::string tiffError;

// Only the first error since ReadTiff cleared tiffError is kept, because later ones are often
// consequences of it. The text is cut to 511 characters, and the module is put in front when it is
// non-empty.
void KeepTiffError(const char* module, const char* format, va_list args) {
  if (!tiffError.empty()) return;
  char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vsnprintf(text, sizeof text, format, args);
#pragma GCC diagnostic pop
  tiffError = module != nullptr && *module != '\0' ? std::string(module) + ": " + text : text;
}

// Warnings are dropped so that they never reach tiffError or the refusal.
void IgnoreTiffWarning(const char*, const char*, va_list) {}

// The byte source as libtiff's file.
struct TiffStream {
  // Not owned: ReadTiff's caller keeps the source alive for the whole read.
  ByteSource* source;
  // The offset that TiffRead advances and TiffSeek sets.
  std::uint64_t at = 0;
};

// A short count at the end of the source is passed on as it is; libtiff decides whether that is an
// error.
tmsize_t TiffRead(thandle_t handle, void* dest, tmsize_t size) {
  auto* stream = static_cast<TiffStream*>(handle);
  if (size <= 0) return 0;
  const std::size_t got = stream->source->ReadAt(stream->at, dest, std::size_t(size));
  stream->at += got;
  return tmsize_t(got);
}

// The picture is opened read-only ("r"), so any write fails.
tmsize_t TiffWrite(thandle_t, void*, tmsize_t) { return -1; }

// SEEK_SET keeps base 0. With at 100 and SEEK_CUR, an offset of 2^64 - 10 lands at 90 by unsigned
// wrap.
toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* stream = static_cast<TiffStream*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR)
    base = stream->at;
  else if (whence == SEEK_END)
    base = stream->source->Size();
  // libtiff passes negative offsets as their two's complement; the sum wraps like them.
  stream->at = base + offset;
  return stream->at;
}

// The source belongs to the caller, so closing releases nothing.
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<TiffStream*>(handle)->source->Size(); }
// Returning 0 tells libtiff there is no mapping, so it falls back to TiffRead.
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

struct TiffCloser {
  const TiffLibrary* lib;
  void operator()(TIFF* tif) const { lib->TIFFClose(tif); }
};

// Adds the kept libtiff message, if any, to what the reader says failed.
std::string TiffProblem(const std::string& what) {
  return tiffError.empty() ? what : what + ": " + tiffError;
}

const char* PhotometricName(std::uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_RGB:
      return "RGB";
    case PHOTOMETRIC_PALETTE:
      return "a palette";
    case PHOTOMETRIC_SEPARATED:
      return "CMYK";
    case PHOTOMETRIC_YCBCR:
      return "YCbCr";
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
      return "Lab";
    default:
      return "colour";
  }
}

// Reads the directory libtiff currently stands on. ReadTiff has already moved it to the page asked
// for.
Status ReadTiffPage(const TiffLibrary& lib, TIFF* tif, const std::string& sourceName,
                    const Viewport& viewport, LoadedField* out) {
  std::uint32_t width = 0, height = 0;
  std::uint16_t samplesPerPixel = 1, bitsPerSample = 1, sampleFormat = SAMPLEFORMAT_UINT;
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  if (lib.TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 ||
      lib.TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1)
    return Refuse(sourceName, "the picture has no width or height");
  // Absent tags get libtiff's defaults. Photometric is read without a default, so an absent tag
  // leaves MINISBLACK from its initialiser.
  lib.TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
  lib.TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
  lib.TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
  lib.TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);

  // The colour checks come before the MINISWHITE one, so a colour picture is named as colour
  // first.
  if (photometric != PHOTOMETRIC_MINISBLACK && photometric != PHOTOMETRIC_MINISWHITE)
    return ColourPicture(sourceName, "TIFF", PhotometricName(photometric));
  if (samplesPerPixel != 1)
    return ColourPicture(sourceName, "TIFF",
                         std::to_string(samplesPerPixel) + " samples per pixel");
  if (photometric == PHOTOMETRIC_MINISWHITE)
    return Refuse(sourceName,
                  "the picture's 0 is white (a printed picture, not a recorded frame); Orvanel "
                  "reads greyscale pictures whose 0 is black");
  // A zero side would leave PickDisplay nothing to pick.
  if (width == 0 || height == 0)
    return Refuse(sourceName, "the picture is " + std::to_string(width) + " x " +
                                  std::to_string(height) + ", which holds no samples");

  PixelType type;
  // SAMPLEFORMAT_VOID is taken as unsigned. Bit depths such as 1, 4 or 12 fall through to the
  // refusal, so pixelBytes is always whole.
  if ((sampleFormat == SAMPLEFORMAT_UINT || sampleFormat == SAMPLEFORMAT_VOID) &&
      (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32))
    type = PixelType::kUnsigned;
  else if (sampleFormat == SAMPLEFORMAT_INT &&
           (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 32))
    type = PixelType::kSigned;
  else if (sampleFormat == SAMPLEFORMAT_IEEEFP && (bitsPerSample == 32 || bitsPerSample == 64))
    type = PixelType::kFloat;
  else
    return Refuse(sourceName,
                  "its pixels are " + std::to_string(bitsPerSample) + "-bit " +
                      (sampleFormat == SAMPLEFORMAT_INT      ? "signed integers"
                       : sampleFormat == SAMPLEFORMAT_IEEEFP ? "floating point"
                       : sampleFormat == SAMPLEFORMAT_UINT   ? "integers"
                                                             : "complex or unknown numbers") +
                      "; Orvanel reads 8-, 16- and 32-bit integers and 32- and 64-bit floating "
                      "point");
  // For example, 16 bits gives 2 bytes per pixel.
  const int pixelBytes = bitsPerSample / 8;

  // Checked before PickDisplay, which relies on a viewport that fits height x width.
  if (std::string why = CheckViewport(viewport, height, width); !why.empty())
    return Refuse(sourceName, why);
  const DisplayPicking picking = PickDisplay(height, width, viewport);
  // Sized columns first; it is indexed [x][y] below.
  auto z = std::make_unique<ComplexGrid>(picking.ShownCols(), picking.ShownRows());
  std::vector<std::uint8_t> block;
  const int shownRows = picking.ShownRows(), shownCols = picking.ShownCols();

  if (lib.TIFFIsTiled(tif)) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    lib.TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
    lib.TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileHeight);
    const std::uint64_t tileBytes = lib.TIFFTileSize64(tif);
    // A tile smaller than its pixels would let the offsets below run past the buffer. For example,
    // 256 x 256 at 2 bytes needs 131072 bytes.
    const std::uint64_t needed = std::uint64_t(tileWidth) * tileHeight * std::uint64_t(pixelBytes);
    if (tileWidth == 0 || tileHeight == 0 || tileBytes < needed || tileBytes > kMaxBlockBytes)
      return Refuse(sourceName, "its tiles of " + std::to_string(tileWidth) + " x " +
                                    std::to_string(tileHeight) + " pixels (" +
                                    std::to_string(tileBytes) + " bytes) are not readable");
    block.resize(tileBytes);
    // A band of tiles at a time, each tile of it decoded once for all its shown pixels.
    for (int y0 = 0; y0 < shownRows;) {
      // A run of consecutive picked rows in the same band of tiles shares each tile read.
      const std::uint64_t band = picking.rowIndex[std::size_t(y0)] / tileHeight;
      int y1 = y0;
      while (y1 + 1 < shownRows && picking.rowIndex[std::size_t(y1 + 1)] / tileHeight == band) ++y1;
      for (int x0 = 0; x0 < shownCols;) {
        const std::uint64_t tileCol = picking.colIndex[std::size_t(x0)] / tileWidth;
        int x1 = x0;
        while (x1 + 1 < shownCols && picking.colIndex[std::size_t(x1 + 1)] / tileWidth == tileCol)
          ++x1;
        // The tile's origin in the picture, which TIFFReadTile uses to choose the tile.
        const std::uint32_t left = std::uint32_t(tileCol * tileWidth);
        const std::uint32_t top = std::uint32_t(band * tileHeight);
        if (lib.TIFFReadTile(tif, block.data(), left, top, 0, 0) < 0)
          return Refuse(sourceName,
                        TiffProblem("libtiff could not read the tile at row " +
                                    std::to_string(top) + ", column " + std::to_string(left)));
        for (int y = y0; y <= y1; ++y)
          for (int x = x0; x <= x1; ++x) {
            // Offset inside the tile. With tileWidth 256, row 300, top 256, column 10, left 0 and
            // 2 bytes, it is (44 * 256 + 10) * 2 = 22548.
            const std::uint64_t at = ((picking.rowIndex[std::size_t(y)] - top) * tileWidth +
                                      (picking.colIndex[std::size_t(x)] - left)) *
                                     std::uint64_t(pixelBytes);
            (*z)[std::size_t(x)][std::size_t(y)] = {PixelValue(block.data() + at, type, pixelBytes),
                                                    0.0};
          }
        x0 = x1 + 1;
      }
      y0 = y1 + 1;
    }
  } else {
    const std::uint64_t rowBytes = lib.TIFFScanlineSize64(tif);
    // Rows must hold width pixels, and their buffer stays under kMaxBlockBytes.
    if (rowBytes < std::uint64_t(width) * std::uint64_t(pixelBytes) || rowBytes > kMaxBlockBytes)
      return Refuse(sourceName, "its rows of " + std::to_string(width) + " pixels (" +
                                    std::to_string(rowBytes) + " bytes) are not readable");
    block.resize(rowBytes);
    // A compressed strip is decoded from its first row on: the rows of a strip are read in order
    // up to each shown one. An uncompressed row is read where it lies.
    std::uint16_t compression = COMPRESSION_NONE;
    std::uint32_t rowsPerStrip = height;
    lib.TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    lib.TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    // A RowsPerStrip of 0 is taken as one strip for the whole picture.
    const std::uint64_t stripRows = rowsPerStrip == 0 ? height : rowsPerStrip;
    std::uint64_t next = 0;  // the row a compressed strip's decoding stands before
    for (int y = 0; y < shownRows; ++y) {
      const std::uint64_t row = picking.rowIndex[std::size_t(y)];
      // The last pick may repeat the row before it: the row is in the buffer already.
      if (y == 0 || row != picking.rowIndex[std::size_t(y - 1)]) {
        std::uint64_t from = row;
        if (compression != COMPRESSION_NONE) {
          // With 16 rows per strip and row 37, the strip starts at 32. If the last decoded row was
          // 34 (next 35), decoding goes on from 35. If next is 40 or lies before 32, it starts
          // again at 32, since libtiff decodes a compressed strip from its start.
          const std::uint64_t stripStart = row / stripRows * stripRows;
          from = next > stripStart && next <= row ? next : stripStart;
        }
        // Each row from `from` up to the picked one is decoded into the same buffer, so the picked
        // row is the one left in it.
        for (std::uint64_t r = from; r <= row; ++r)
          if (lib.TIFFReadScanline(tif, block.data(), std::uint32_t(r), 0) < 0)
            return Refuse(sourceName,
                          TiffProblem("libtiff could not read row " + std::to_string(r)));
        // Where decoding of this strip stands, for the next pick.
        next = row + 1;
      }
      // The picked columns of the row now in the buffer.
      for (int x = 0; x < shownCols; ++x)
        (*z)[std::size_t(x)][std::size_t(y)] = {
            PixelValue(block.data() + picking.colIndex[std::size_t(x)] * std::uint64_t(pixelBytes),
                       type, pixelBytes),
            0.0};
    }
  }
  // Turns the grid and the picks into the loaded field.
  return FillFromComplex(*z, picking, sourceName, out);
}

// ---- PNG ----

struct PngStream {
  ByteSource* source;
  std::uint64_t at = 0;
};

// Any short read is reported to libspng as the end of the stream.
int PngRead(spng_ctx*, void* user, void* dest, std::size_t length) {
  auto* stream = static_cast<PngStream*>(user);
  const std::size_t got = stream->source->ReadAt(stream->at, dest, length);
  stream->at += got;
  return got == length ? 0 : SPNG_IO_EOF;
}

struct SpngFreer {
  const SpngLibrary* lib;
  void operator()(spng_ctx* ctx) const { lib->spng_ctx_free(ctx); }
};

const char* PngColourName(std::uint8_t colourType) {
  switch (colourType) {
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return "RGB";
    case SPNG_COLOR_TYPE_INDEXED:
      return "a palette";
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return "grey with alpha";
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      return "RGB with alpha";
    default:
      return "colour";
  }
}

}  // namespace

// Reads page number `page` (0 is the first) and sets stackFrames to the page count when there is
// more than one page.
Status ReadTiff(ByteSource& source, const std::string& sourceName, LoadedField* out,
                std::uint64_t page, const Viewport& viewport) {
  const Result<const TiffLibrary*> loaded = Tiff();
  if (!loaded) return loaded.Failure().About(sourceName);
  const TiffLibrary& lib = **loaded;
  // The handlers are global to libtiff, so they are set once per process. Each thread still keeps
  // its own tiffError.
  static std::once_flag handlers;
  std::call_once(handlers, [&lib] {
    lib.TIFFSetErrorHandler(KeepTiffError);
    lib.TIFFSetWarningHandler(IgnoreTiffWarning);
  });
  // Cleared so that only this read's first error is shown.
  tiffError.clear();
  TiffStream stream{&source};
  // "m": no memory mapping, every byte comes through the source.
  std::unique_ptr<TIFF, TiffCloser> tif(
      lib.TIFFClientOpen(sourceName.c_str(), "rm", &stream, TiffRead, TiffWrite, TiffSeek,
                         TiffClose, TiffSize, TiffMap, TiffUnmap),
      TiffCloser{&lib});
  // Whatever libtiff reported while opening is appended to the refusal.
  if (!tif) return Refuse(sourceName, TiffProblem("it is no TIFF picture that libtiff can read"));
  // libtiff counts pages in 16 bits and walks the chain of directories to the one asked for.
  const std::uint64_t pages = lib.TIFFNumberOfDirectories(tif.get());
  // Page 0 is the directory libtiff opens on, so there is no need to look it up.
  if (page != 0) {
    if (page >= pages)
      return Refuse(sourceName, "the picture holds " + std::to_string(pages) +
                                    (pages == 1 ? " page" : " pages") + "; there is no frame " +
                                    std::to_string(page));
    if (lib.TIFFSetDirectory(tif.get(), static_cast<tdir_t>(page)) != 1)
      return Refuse(sourceName, TiffProblem("libtiff could not read page " + std::to_string(page)));
  }
  if (Status read = ReadTiffPage(lib, tif.get(), sourceName, viewport, out); !read) return read;
  // A single-page picture is no stack, so stackFrames is 0.
  out->stackFrames = pages > 1 ? pages : 0;
  return {};
}

// The path doubles as the name in refusals.
Status ReadTiffFile(const std::string& path, LoadedField* out, std::uint64_t page,
                    const Viewport& viewport) {
  const Result<std::unique_ptr<FileSource>> file = FileSource::Open(path);
  if (!file) return file.Failure();
  return ReadTiff(**file, path, out, page, viewport);
}

Status ReadPng(ByteSource& source, const std::string& sourceName, LoadedField* out,
               const Viewport& viewport) {
  const Result<const SpngLibrary*> loaded = Spng();
  if (!loaded) return loaded.Failure().About(sourceName);
  const SpngLibrary& lib = **loaded;
  // A decoding context, freed by SpngFreer on every return.
  std::unique_ptr<spng_ctx, SpngFreer> ctx(lib.spng_ctx_new(0), SpngFreer{&lib});
  if (!ctx) return Refuse(sourceName, "libspng could not start");
  PngStream stream{&source};
  spng_ihdr ihdr{};
  auto damaged = [&](int error) {
    return Refuse(sourceName, std::string("it is damaged: ") + lib.spng_strerror(error));
  };
  if (int e = lib.spng_set_png_stream(ctx.get(), PngRead, &stream); e != 0) return damaged(e);
  // Set before the header is read, so they also apply to the chunks read with it.
  lib.spng_set_image_limits(ctx.get(), kMaxPngSide, kMaxPngSide);
  lib.spng_set_chunk_limits(ctx.get(), kMaxPngChunk, kMaxPngChunkCache);
  if (int e = lib.spng_get_ihdr(ctx.get(), &ihdr); e != 0) return damaged(e);
  // Only plain greyscale is read; an alpha or palette picture is refused as colour.
  if (ihdr.color_type != SPNG_COLOR_TYPE_GRAYSCALE)
    return ColourPicture(sourceName, "PNG", PngColourName(ihdr.color_type));
  if (ihdr.bit_depth != 8 && ihdr.bit_depth != 16)
    return Refuse(sourceName, "its pixels are " + std::to_string(ihdr.bit_depth) +
                                  "-bit grey; Orvanel reads 8- and 16-bit greyscale PNG pictures");
  // Rows are counted below as picture rows in file order, which holds only without interlacing.
  if (ihdr.interlace_method != 0)
    return Refuse(sourceName,
                  "the picture is interlaced; Orvanel reads PNG pictures that are not interlaced");

  const int pixelBytes = ihdr.bit_depth / 8;
  // For example, 1000 pixels at 16 bits gives 2000 bytes.
  const std::uint64_t rowBytes = std::uint64_t(ihdr.width) * std::uint64_t(pixelBytes);
  if (rowBytes > kMaxBlockBytes)
    return Refuse(sourceName, "its rows of " + std::to_string(ihdr.width) + " pixels are too long");
  // The raw format gives the samples as the file holds them: 16-bit ones big-endian.
  if (int e = lib.spng_decode_image(ctx.get(), nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE);
      e != 0)
    return damaged(e);
  if (std::string why = CheckViewport(viewport, ihdr.height, ihdr.width); !why.empty())
    return Refuse(sourceName, why);
  const DisplayPicking picking = PickDisplay(ihdr.height, ihdr.width, viewport);
  auto z = std::make_unique<ComplexGrid>(picking.ShownCols(), picking.ShownRows());
  std::vector<std::uint8_t> row(rowBytes);
  // Rows are only decoded forward. A pick that repeats the last row finds decoded already past it
  // and reuses the buffer.
  std::uint64_t decoded = 0;  // rows decoded so far
  for (int y = 0; y < picking.ShownRows(); ++y) {
    const std::uint64_t wanted = picking.rowIndex[std::size_t(y)];
    while (decoded <= wanted) {
      const int e = lib.spng_decode_row(ctx.get(), row.data(), row.size());
      // SPNG_EOI comes with the picture's last row. It is damage only when rows are still missing:
      // for height 3 and wanted 2, the third decode returns EOI with decoded 3, and that is
      // accepted.
      if (e != 0 && e != SPNG_EOI) return damaged(e);
      ++decoded;
      if (e == SPNG_EOI && decoded <= wanted) return damaged(e);
    }
    for (int x = 0; x < picking.ShownCols(); ++x) {
      const std::uint8_t* p =
          row.data() + picking.colIndex[std::size_t(x)] * std::uint64_t(pixelBytes);
      // Raw 16-bit samples are big-endian: bytes 0x01, 0x02 give 258.
      const double value = pixelBytes == 1 ? p[0] : (unsigned(p[0]) << 8) | p[1];
      (*z)[std::size_t(x)][std::size_t(y)] = {value, 0.0};
    }
  }
  return FillFromComplex(*z, picking, sourceName, out);
}

// The path doubles as the name in refusals.
Status ReadPngFile(const std::string& path, LoadedField* out, const Viewport& viewport) {
  const Result<std::unique_ptr<FileSource>> file = FileSource::Open(path);
  if (!file) return file.Failure();
  return ReadPng(**file, path, out, viewport);
}

}  // namespace orvanel
