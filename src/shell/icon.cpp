/*
 * Checks that a buffer holds four bytes per pixel before copying it into an icon: a 2 x 3 icon
 * needs exactly 24 bytes. A zero width or height is refused.
 */
#include "shell/icon.h"

#include <string>

namespace sorn::shell {

Result<Icon> Icon::from_rgba(std::span<const std::uint8_t> rgba, std::uint32_t width,
                             std::uint32_t height) {
  if (width == 0 || height == 0 ||
      rgba.size() != static_cast<std::size_t>(width) * height * 4) {
    return make_error("invalid icon: " + std::to_string(rgba.size()) + " bytes for " +
                      std::to_string(width) + " x " + std::to_string(height) + " RGBA pixels");
  }
  return Icon{std::vector<std::uint8_t>(rgba.begin(), rgba.end()), width, height};
}

}  // namespace sorn::shell
