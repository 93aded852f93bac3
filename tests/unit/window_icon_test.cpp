/*
 * Checks that the embedded default window icon is a 32 x 32 RGBA image whose bytes equal
 * icons/32x32.png as gdk-pixbuf decodes it, with transparent corners and an opaque centre.
 * decode_source_icon supplies the reference pixels for the byte comparison.
 */
#include "context/embedded/window_icon.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using sorn::context::default_window_icon;

// icons/32x32.png decoded by gdk-pixbuf, a decoder independent of the build
// tool's: rows top to bottom, RGBA, no row padding.
std::vector<std::uint8_t> decode_source_icon() {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(SORN_SOURCE_DIR "/icons/32x32.png", &error);
  if (pixbuf == nullptr) {
    ADD_FAILURE() << error->message;
    g_error_free(error);
    return {};
  }
  EXPECT_TRUE(gdk_pixbuf_get_has_alpha(pixbuf));
  EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf), 4);
  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
  std::vector<std::uint8_t> rgba;
  // Copies only width * 4 bytes of each row and skips the padding a rowstride may add, so the
  // result is packed the same way as the embedded icon.
  for (int row = 0; row < height; ++row) rgba.insert(rgba.end(), pixels + row * stride, pixels + row * stride + width * 4);
  g_object_unref(pixbuf);
  return rgba;
}

TEST(WindowIcon, IsThirtyTwoSquareRgba) {
  EXPECT_EQ(default_window_icon.width, 32u);
  EXPECT_EQ(default_window_icon.height, 32u);
  // 32 * 32 pixels * 4 bytes = 4096.
  EXPECT_EQ(default_window_icon.rgba.size(), 4096u);
}

TEST(WindowIcon, HoldsThePixelsOfTheIconFile) {
  const std::vector<std::uint8_t> expected = decode_source_icon();
  // Stops before the comparison when decoding failed and returned an empty vector.
  ASSERT_EQ(expected.size(), 4096u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), default_window_icon.rgba.begin(),
                         default_window_icon.rgba.end()));
}

TEST(WindowIcon, KeepsTransparentCornersTransparent) {
  // Byte offset of the alpha of pixel (x, y); for example, (31, 0) gives 31 * 4 + 3 = 127.
  const auto alpha = [](std::size_t x, std::size_t y) { return default_window_icon.rgba[(y * 32 + x) * 4 + 3]; };
  for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(alpha(x, y), 0) << x << "," << y;
  EXPECT_EQ(alpha(16, 16), 255);
}

}  // namespace
