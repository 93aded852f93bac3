#pragma once
// Reading files for page commands: regular files only (a FIFO or device can
// never hold a caller), a final link never followed, every descriptor
// closed on exec so no child inherits it, and every read bounded.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "result.h"

namespace sorn::os {

// Reads the whole regular file; fails with "larger than <n> MiB" (or bytes)
// when it holds more than `max_bytes`, "not a regular file", or the system
// error text.
Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                    std::uint64_t max_bytes);

}  // namespace sorn::os
