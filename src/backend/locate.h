#pragma once
// Finding the backend: the project root of a development checkout, the
// runtime library that ships beside the backend, and the shipped executable.

#include <filesystem>
#include <optional>
#include <vector>

namespace sorn::backend {

namespace fs = std::filesystem;

// A path's parent; none at the root (or for a path without a parent).
std::optional<fs::path> parent_of(const fs::path& path);

// `exe_dir` or the nearest folder above it that holds an entry "src-host".
std::optional<fs::path> find_project_root(const fs::path& exe_dir);

// Renames "vcruntime140.dll.ship" to "vcruntime140.dll" in the backend folder
// when only the first exists. The outcome is ignored.
void prepare_runtime_library(const fs::path& exe_dir);

// True when the path exists and is larger than 1024 bytes; a folder never is.
bool is_usable_backend_exe(const fs::path& path);

// Where the shipped backend may be, in the order they are tried.
std::vector<fs::path> backend_exe_candidates(const fs::path& exe_dir);

// The first usable candidate.
std::optional<fs::path> find_backend_exe(const fs::path& exe_dir);

}  // namespace sorn::backend
