/*
 * Turns path text into the entry it names, with its folders resolved, and checks that entry
 * against the file scope; content_of follows a final link of such an entry.
 */
#include "shell/plugins/fs_paths.h"

#include <system_error>

namespace sorn::shell::plugins {

namespace fs = std::filesystem;

std::string outside_scope(std::string_view text) {
  return "access to `" + std::string(text) + "` is not allowed: it is outside the file-system scope";
}

Result<fs::path> entry_in_scope(const FileScope* scope, std::string_view text) {
  fs::path path(text);
  // A NUL would end the path early for the system but not for the check.
  if (text.empty() || text.find('\0') != std::string_view::npos || !path.is_absolute() || !scope) {
    return make_error(outside_scope(text));
  }
  path = path.lexically_normal();
  // A trailing slash leaves an empty filename, so "/a/b/" becomes "/a/b", while "/" stays itself.
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();

  fs::path entry = path;
  if (path.has_relative_path()) {
    std::error_code error;
    fs::path folder = fs::weakly_canonical(path.parent_path(), error);
    // When the folder cannot be resolved, its normalised form is checked instead.
    entry = (error ? path.parent_path() : folder) / path.filename();
  }
  if (!scope->allows(entry)) return make_error(outside_scope(text));
  return entry;
}

fs::path content_of(const fs::path& entry) {
  std::error_code error;
  fs::path target = fs::weakly_canonical(entry, error);
  return error ? entry : target;
}

}  // namespace sorn::shell::plugins
