#pragma once
// Saves a captured window as a PNG file.

#include <filesystem>

#include "result.h"
#include "tools/xwin/x_server.h"

namespace sorn::xwin {

Result<void> write_png(const RgbImage& image, const std::filesystem::path& file);

}  // namespace sorn::xwin
