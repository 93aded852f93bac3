/*
 * Builds images either from RGBA bytes a page gives or by decoding PNG with libpng's simplified
 * API. Both paths pass check_bounds before any pixel buffer is sized; decode_png reads only the
 * header first, checks its size, then allocates and decodes as RGBA.
 */
#include "shell/areas/rgba_image.h"

#include <png.h>

#include <string>

namespace sorn::shell::areas {
namespace {

// Checks the minimum, then each side, then the pixel count. With the defaults, 4000 x 2000 is
// refused because 8,000,000 is more than 4,194,304 pixels, although both sides are under 32768.
Result<void> check_bounds(std::int64_t width, std::int64_t height, const ImageBounds& bounds) {
  if (width < 1 || height < 1) return make_error("an image must be at least 1 x 1 pixels");
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width > bounds.max_side || height > bounds.max_side) {
    return make_error("an image of " + size + " pixels is wider or taller than the " +
                      std::to_string(bounds.max_side) + " pixels a side may be");
  }
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > bounds.max_pixels) {
    return make_error("an image of " + size + " pixels is larger than the " +
                      std::to_string(bounds.max_pixels) + " pixels an image may hold");
  }
  return {};
}

// Frees libpng's reader on every way out, once it has begun.
struct PngReader {
  png_image image{};
  // libpng requires the version to be set before any read begins.
  PngReader() { image.version = PNG_IMAGE_VERSION; }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  ~PngReader() { png_image_free(&image); }
};

}  // namespace

Result<RgbaImage> image_from_rgba(std::vector<std::uint8_t> rgba, std::int64_t width,
                                  std::int64_t height, const ImageBounds& bounds) {
  if (auto fits = check_bounds(width, height, bounds); !fits) return make_error(fits.error());
  // Each side is at most max_side here, so the product fits in 64 bits; a 2 x 3 image needs 24
  // bytes.
  std::uint64_t expected = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4;
  if (rgba.size() != expected) {
    return make_error("the RGBA data of a " + std::to_string(width) + " x " +
                      std::to_string(height) + " image must hold " + std::to_string(expected) +
                      " bytes, not " + std::to_string(rgba.size()));
  }
  return RgbaImage{std::move(rgba), static_cast<std::uint32_t>(width),
                   static_cast<std::uint32_t>(height)};
}

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes, const ImageBounds& bounds) {
  PngReader reader;
  // libpng's simplified reader reports failures in the image record and
  // never jumps out through this code.
  if (!png_image_begin_read_from_memory(&reader.image, bytes.data(), bytes.size())) {
    return make_error(std::string("not a PNG image: ") + reader.image.message);
  }
  if (auto fits = check_bounds(reader.image.width, reader.image.height, bounds); !fits) {
    return make_error(fits.error());
  }
  // The format is set between begin and finish, so the output has 4 bytes a pixel and
  // PNG_IMAGE_SIZE is width * height * 4.
  reader.image.format = PNG_FORMAT_RGBA;
  RgbaImage decoded;
  decoded.width = reader.image.width;
  decoded.height = reader.image.height;
  decoded.rgba.resize(PNG_IMAGE_SIZE(reader.image));
  // A row stride of 0 means packed rows, top to bottom; no background or colormap is given.
  if (!png_image_finish_read(&reader.image, nullptr, decoded.rgba.data(), 0, nullptr)) {
    return make_error(std::string("the PNG image is damaged: ") + reader.image.message);
  }
  return decoded;
}

}  // namespace sorn::shell::areas
