/*
 * Encodes the same pixels as the BMP writer into PNG through libspng, which is loaded on demand.
 * GreyPng and ColourPng flatten the picture into top-down rows of 8-bit samples. EncodeSamples
 * passes these samples to an encoder context and copies its output into a vector. The public
 * encoders reduce any refusal to an empty vector. The savers keep the refusal's reason for the
 * "cannot create" message and write bytes only on success.
 */
#include "export/Png.h"

#include <spng.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>

#include "platform/libraries/SpngLibrary.h"

namespace orvanel {

namespace {

constexpr std::uint8_t kBitDepth = 8;
constexpr int kRgbBytes = 3;

// Frees the context with the loaded library's own function, since the encoder is reached only
// through SpngLibrary.
struct SpngContextFree {
  const SpngLibrary* spng;
  void operator()(spng_ctx* context) const { spng->spng_ctx_free(context); }
};
// Releases the buffer taken from spng_get_png_buffer with std::free.
struct BufferFree {
  void operator()(void* buffer) const { std::free(buffer); }
};

using Png = Result<std::vector<std::uint8_t>>;

// The PNG of 8-bit samples, rows from the top without padding; refused (naming no file) when
// there is nothing to encode or the encoder fails.
Png EncodeSamples(const std::vector<std::uint8_t>& samples, std::uint32_t width,
                  std::uint32_t height, std::uint8_t colourType) {
  // Checked before the library is loaded, so an empty picture is refused even when libspng is
  // missing.
  if (width == 0 || height == 0) return Refuse("the picture has no pixels");
  const Result<const SpngLibrary*> library = Spng();
  if (!library) return library.Failure();
  const SpngLibrary* const spng = *library;
  const std::unique_ptr<spng_ctx, SpngContextFree> context(spng->spng_ctx_new(SPNG_CTX_ENCODER),
                                                           SpngContextFree{spng});
  if (!context) return Refuse("out of memory");
  spng_ihdr header{};
  header.width = width;
  header.height = height;
  header.bit_depth = kBitDepth;
  header.color_type = colourType;
  // Each step runs only while status is 0, so the first nonzero code is the one that spng_strerror
  // reports.
  int status = spng->spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
  if (status == 0) status = spng->spng_set_ihdr(context.get(), &header);
  if (status == 0)
    status = spng->spng_encode_image(context.get(), samples.data(), samples.size(), SPNG_FMT_PNG,
                                     SPNG_ENCODE_FINALIZE);
  std::size_t size = 0;
  std::unique_ptr<void, BufferFree> png;
  // The buffer is owned by png from here on, so it is freed on both the refusal and the success
  // path.
  if (status == 0) png.reset(spng->spng_get_png_buffer(context.get(), &size, &status));
  if (status != 0 || !png)
    return Refuse(std::string("PNG encoder: ") + spng->spng_strerror(status));
  const auto* bytes = static_cast<const std::uint8_t*>(png.get());
  // The bytes are copied into a vector, and BufferFree then releases the library's buffer on
  // return.
  return std::vector<std::uint8_t>(bytes, bytes + size);
}

Png GreyPng(const GreyLevels& grey, std::uint16_t width, std::uint16_t height) {
  // The same part of the picture as the grey BMP, whose rows hold whole groups of 4 pixels.
  const std::uint32_t w4 = std::min<std::uint32_t>(width, std::uint32_t(grey.Width())) & ~3u;
  const std::uint32_t h4 = std::min<std::uint32_t>(height, std::uint32_t(grey.Height())) & ~3u;
  std::vector<std::uint8_t> samples;
  samples.reserve(std::size_t(w4) * h4);
  // Rows run from the top, unlike the bottom-up BMP, while the 4-pixel rounding is the same; 130 x
  // 130 becomes 128 x 128.
  for (std::uint32_t row = 0; row < h4; ++row)
    for (std::uint32_t x = 0; x < w4; ++x) samples.push_back(grey[x][row]);
  return EncodeSamples(samples, w4, h4, SPNG_COLOR_TYPE_GRAYSCALE);
}

Png ColourPng(const Rgb* pixels, int rasterWidth, int width, int height) {
  // A width of 300 on a 256-wide raster becomes 256. A negative size becomes 0, which
  // EncodeSamples refuses.
  width = std::clamp(width, 0, std::max(rasterWidth, 0));
  height = std::max(height, 0);
  std::vector<std::uint8_t> samples;
  samples.reserve(std::size_t(width) * std::size_t(height) * kRgbBytes);
  for (int row = 0; row < height; ++row) {
    const Rgb* line = pixels + std::size_t(row) * std::size_t(rasterWidth);
    for (int x = 0; x < width; ++x) {
      // Samples are in red, green, blue order, where the BMP writes blue first.
      samples.push_back(std::uint8_t(RedOf(line[x])));
      samples.push_back(std::uint8_t(GreenOf(line[x])));
      samples.push_back(std::uint8_t(BlueOf(line[x])));
    }
  }
  return EncodeSamples(samples, std::uint32_t(width), std::uint32_t(height),
                       SPNG_COLOR_TYPE_TRUECOLOR);
}

Status SaveEncoded(const std::string& fileName, const Png& png) {
  // The encoder's reason is reworded as a failure to create the named file.
  if (!png) return Refuse(fileName, png.Failure().Reason(), Status::Wording::kCannotCreate);
  return SaveFileAtomically(fileName, *png);
}

// Any refusal becomes an empty vector, which EncodeGreyPicture and EncodeColourPicture then report
// as "could not be encoded".
std::vector<std::uint8_t> BytesOf(Png png) {
  return png ? std::move(*png) : std::vector<std::uint8_t>();
}

}  // namespace

std::vector<std::uint8_t> EncodeGreyPng(const GreyLevels& grey, std::uint16_t width,
                                        std::uint16_t height) {
  return BytesOf(GreyPng(grey, width, height));
}

std::vector<std::uint8_t> EncodeColourPng(const Rgb* pixels, int rasterWidth, int width,
                                          int height) {
  return BytesOf(ColourPng(pixels, rasterWidth, width, height));
}

Status WriteGreyPng(const std::string& fileName, const GreyLevels& grey, std::uint16_t width,
                    std::uint16_t height) {
  const Png png = GreyPng(grey, width, height);
  return SaveEncoded(fileName, png);
}

Status WriteColourPng(const std::string& fileName, const Rgb* pixels, int rasterWidth, int width,
                      int height) {
  const Png png = ColourPng(pixels, rasterWidth, width, height);
  return SaveEncoded(fileName, png);
}

}  // namespace orvanel
