/*
 * Writes an RgbImage as an RGB PNG through libpng's simplified API, turning a failed write into an
 * error naming the file and libpng's message.
 */
#include "tools/xwin/png_file.h"

#include <png.h>

namespace sorn::xwin {

Result<void> write_png(const RgbImage& image, const std::filesystem::path& file) {
  png_image description{};
  description.version = PNG_IMAGE_VERSION;
  description.width = static_cast<png_uint_32>(image.width);
  description.height = static_cast<png_uint_32>(image.height);
  description.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng the rows are packed, width times three bytes each.
  if (png_image_write_to_file(&description, file.c_str(), 0, image.pixels.data(), 0, nullptr) ==
      0) {
    return make_error("cannot write " + file.string() + ": " + description.message);
  }
  return {};
}

}  // namespace sorn::xwin
