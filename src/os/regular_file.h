#pragma once
// Reading a file that the user chose: any regular file the user may read,
// links followed, bounded in size.

#include <cstdint>
#include <filesystem>
#include <string>

#include "result.h"

namespace sorn::os {

namespace fs = std::filesystem;

// Reads the whole file. Never blocks on a FIFO or a device; fails with "not
// a regular file", "larger than <n> bytes" past `max_bytes`, or the system
// error text.
Result<std::string> read_regular_file(const fs::path& path, std::uint64_t max_bytes);

}  // namespace sorn::os
