#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "result.h"

namespace sorn::shell {

// A window icon: RGBA pixels, 8 bits a channel, not premultiplied, rows top
// to bottom.
struct Icon {
  std::vector<std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // Fails unless `rgba` holds exactly width * height * 4 bytes.
  static Result<Icon> from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                std::uint32_t height);
};

// A constant RGBA image kept by the program, never copied at start.
struct IconView {
  std::span<const std::uint8_t> rgba;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace sorn::shell
