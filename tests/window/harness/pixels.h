#pragma once
// Looking for colours in a captured window.

#include <algorithm>
#include <cstdlib>

#include "tools/xwin/x_server.h"

namespace sorn::window_test {

struct Rgb {
  int red, green, blue;
};

struct Region {
  int left, top, right, bottom;  // right and bottom exclusive
};

inline Region whole(const xwin::RgbImage& image) { return {0, 0, image.width, image.height}; }

inline Region clamped(const xwin::RgbImage& image, Region region) {
  return {std::max(region.left, 0), std::max(region.top, 0), std::min(region.right, image.width),
          std::min(region.bottom, image.height)};
}

// Whether the pixel at (x, y) is within `tolerance` of `colour` in every channel.
inline bool near(const xwin::RgbImage& image, int x, int y, Rgb colour, int tolerance) {
  const auto* pixel = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 3];
  return std::abs(pixel[0] - colour.red) <= tolerance &&
         std::abs(pixel[1] - colour.green) <= tolerance &&
         std::abs(pixel[2] - colour.blue) <= tolerance;
}

inline int count_near(const xwin::RgbImage& image, Region region, Rgb colour, int tolerance) {
  region = clamped(image, region);
  int count = 0;
  for (int y = region.top; y < region.bottom; ++y) {
    for (int x = region.left; x < region.right; ++x) count += near(image, x, y, colour, tolerance);
  }
  return count;
}

}  // namespace sorn::window_test
