#pragma once
// Where things are: the running program and the user's temporary folder.

#include <filesystem>
#include <string>

#include "result.h"

namespace sorn::os {

namespace fs = std::filesystem;

// The running program's full path.
Result<fs::path> executable_path();

// The user's temporary folder; always answers a path.
fs::path temp_dir();

// A path as Unicode text; parts that are not valid Unicode become U+FFFD.
std::string path_text(const fs::path& path);

}  // namespace sorn::os
