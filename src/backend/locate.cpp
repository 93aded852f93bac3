/*
 * Looks for the backend beside or above the running program. A development checkout is found by
 * walking up the folders, and the shipped executable by trying a fixed list of places, taking the
 * first file large enough to count.
 */
#include "backend/locate.h"

#include "os/files.h"

namespace sorn::backend {
namespace {

fs::path backend_folder(const fs::path& dir) { return dir / "resources" / "sorn-backend"; }

}  // namespace

std::optional<fs::path> parent_of(const fs::path& path) {
  // A path with no relative part, such as "/" or an empty path, has no parent here, and that is
  // what ends the upward walk in `find_project_root`.
  if (!path.has_relative_path()) return std::nullopt;
  return path.parent_path();
}

std::optional<fs::path> find_project_root(const fs::path& exe_dir) {
  for (std::optional<fs::path> dir = exe_dir; dir; dir = parent_of(*dir)) {
    if (os::metadata(*dir / "src-host")) return dir;
  }
  return std::nullopt;
}

void prepare_runtime_library(const fs::path& exe_dir) {
  fs::path folder = backend_folder(exe_dir);
  fs::path shipped = folder / "vcruntime140.dll.ship";
  fs::path library = folder / "vcruntime140.dll";
  if (os::metadata(shipped) && !os::metadata(library)) {
    (void)os::rename_replacing(shipped, library);
  }
}

bool is_usable_backend_exe(const fs::path& path) {
  auto info = os::metadata(path);
  return info && info->length > 1024;
}

std::vector<fs::path> backend_exe_candidates(const fs::path& exe_dir) {
  std::vector<fs::path> candidates{backend_folder(exe_dir) / "Sorn.exe", exe_dir / "Sorn.exe"};
  // For an `exe_dir` of /a/b the candidates are /a/b/resources/sorn-backend/Sorn.exe,
  // /a/b/Sorn.exe and /a/resources/sorn-backend/Sorn.exe.
  if (auto above = parent_of(exe_dir)) candidates.push_back(backend_folder(*above) / "Sorn.exe");
  return candidates;
}

std::optional<fs::path> find_backend_exe(const fs::path& exe_dir) {
  for (const fs::path& candidate : backend_exe_candidates(exe_dir)) {
    if (is_usable_backend_exe(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace sorn::backend
