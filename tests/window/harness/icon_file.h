#pragma once
// Comparing a window's _NET_WM_ICON image with the PNG file it was made from.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "tools/xwin/x_server.h"

namespace sorn::window_test {

// A PNG file decoded as rows of red, green, blue, alpha, not premultiplied.
struct RgbaPng {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

std::optional<RgbaPng> read_rgba_png(const std::filesystem::path& file);

// How the window's icon compares with the file.
struct IconComparison {
  std::size_t images = 0;          // _NET_WM_ICON images the window has
  bool same_size = false;          // of the one image, when there is one
  int differing_pixels = 0;        // alpha included
  int transparent_in_file = 0;     // pixels with alpha 0 in the file
  int transparent_in_window = 0;   // of those, still alpha 0 on the window
};

// Reads the window's icon until it has exactly one image the size of
// `expected` or `timeout` has passed, and compares it.
IconComparison compare_window_icon(xwin::XServer& x_server, xwin::WindowId window,
                                   const RgbaPng& expected, std::chrono::milliseconds timeout);

}  // namespace sorn::window_test
