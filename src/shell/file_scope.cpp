#include "shell/file_scope.h"

#include <algorithm>
#include <system_error>

namespace sorn::shell {
namespace {

// The path with its links and dot segments resolved as far as it exists.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  auto result = std::filesystem::weakly_canonical(path, error);
  return error ? path.lexically_normal() : result;
}

bool is_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  auto [end, rest] = std::ranges::mismatch(folder, path);
  // A trailing empty element ("/a/b/") is no part of the folder.
  return end == folder.end() || (std::next(end) == folder.end() && end->empty());
}

}  // namespace

void FileScope::allow_file(const std::filesystem::path& file) {
  auto entry = resolved(file);
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(entry));
}

void FileScope::allow_folder(const std::filesystem::path& folder) {
  auto entry = resolved(folder);
  std::lock_guard lock(mutex_);
  folders_.push_back(std::move(entry));
}

bool FileScope::allows(const std::filesystem::path& path) const {
  if (!path.is_absolute()) return false;
  auto wanted = resolved(path);
  std::lock_guard lock(mutex_);
  if (std::ranges::find(files_, wanted) != files_.end()) return true;
  return std::ranges::any_of(folders_, [&](const auto& folder) { return is_within(wanted, folder); });
}

}  // namespace sorn::shell
