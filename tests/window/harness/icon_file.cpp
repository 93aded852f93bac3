/*
 * Decodes a PNG file with libpng's simplified API into 8-bit RGBA and compares it, pixel by pixel,
 * with the single _NET_WM_ICON image of an X window. The window's icons are read again and again
 * until they have the expected shape or the time runs out, and the result then counts the
 * differences instead of simply failing.
 */
#include "tests/window/harness/icon_file.h"

#include <png.h>

#include <thread>

namespace sorn::window_test {

std::optional<RgbaPng> read_rgba_png(const std::filesystem::path& file) {
  png_image description{};
  description.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&description, file.c_str()) == 0) return std::nullopt;
  description.format = PNG_FORMAT_RGBA;
  // The format is set before the buffer is sized because PNG_IMAGE_SIZE depends on it: four bytes
  // per pixel, so a 16x16 file needs 1024 bytes.
  RgbaPng image{static_cast<int>(description.width), static_cast<int>(description.height), {}};
  image.rgba.resize(PNG_IMAGE_SIZE(description));
  // A stride of 0 means the rows are packed one after another, each one width times four bytes
  // long.
  if (png_image_finish_read(&description, nullptr, image.rgba.data(), 0, nullptr) == 0) {
    return std::nullopt;
  }
  return image;
}

IconComparison compare_window_icon(xwin::XServer& x_server, xwin::WindowId window,
                                   const RgbaPng& expected, std::chrono::milliseconds timeout) {
  const auto matches_size = [&](const std::vector<xwin::WindowIcon>& icons) {
    return icons.size() == 1 && icons[0].width == expected.width &&
           icons[0].height == expected.height;
  };
  auto icons = x_server.icons(window);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The icons are read again every 100 ms; a first read that already matches does not wait at all.
  while (!matches_size(icons) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    icons = x_server.icons(window);
  }

  IconComparison comparison;
  comparison.images = icons.size();
  comparison.same_size = matches_size(icons);
  if (!comparison.same_size) return comparison;
  const auto& argb = icons[0].argb;
  // same_size held, so the pixel counts agree and icon pixel i lines up with file bytes 4i to
  // 4i+3.
  for (std::size_t i = 0; i < argb.size(); ++i) {
    const std::uint8_t* rgba = &expected.rgba[i * 4];
    // Packs the file pixel as 0xAARRGGBB, the icon's layout; for example RGBA bytes 10, 20, 30,
    // 255 give 0xFF0A141E.
    const std::uint32_t wanted = std::uint32_t{rgba[3]} << 24 | std::uint32_t{rgba[0]} << 16 |
                                 std::uint32_t{rgba[1]} << 8 | rgba[2];
    comparison.differing_pixels += argb[i] != wanted;
    // Fully transparent pixels are counted on their own, so a test can tell whether alpha 0
    // survived even where the colour bytes under it differ.
    if (rgba[3] == 0) {
      ++comparison.transparent_in_file;
      comparison.transparent_in_window += (argb[i] >> 24) == 0;
    }
  }
  return comparison;
}

}  // namespace sorn::window_test
