#pragma once
// The images that pages hold: RGBA pixels, 8 bits a channel, not
// premultiplied, rows top to bottom, within fixed bounds.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "result.h"

namespace sorn::shell::areas {

struct RgbaImage {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The size of one image, so that neither a small compressed file nor a
// page's call makes one that exhausts memory.
struct ImageBounds {
  // 16 MiB of RGBA.
  std::uint64_t max_pixels = 4 * 1024 * 1024;
  // Neither side may exceed this, whatever the other.
  std::uint32_t max_side = 32768;
};

// Fails unless the image is within the bounds and `rgba` holds exactly
// width * height * 4 bytes.
Result<RgbaImage> image_from_rgba(std::vector<std::uint8_t> rgba, std::int64_t width,
                                  std::int64_t height, const ImageBounds& bounds = {});

// Decodes a PNG file's bytes. The size is checked from the header, before
// any pixel is decoded.
Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes, const ImageBounds& bounds = {});

}  // namespace sorn::shell::areas
