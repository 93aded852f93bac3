/*
 * Answers path facts on POSIX: the running executable read through /proc/self/exe, a temporary
 * folder picked from environment settings, and a path's bytes made into valid UTF-8 text.
 */
#include "os/paths.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "os/error.h"
#include "os/utf8.h"

namespace sorn::os {
namespace {

// A null pointer, an empty value and a relative path all fail here.
bool is_absolute_setting(const char* value) { return value != nullptr && value[0] == '/'; }

}  // namespace

Result<fs::path> executable_path() {
  std::string buffer(PATH_MAX, '\0');
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0) return make_error(error_text(errno));
  // readlink writes no terminating NUL, so the buffer is cut to the length it returned.
  buffer.resize(static_cast<size_t>(length));
  return fs::path(buffer);
}

// Each setting is skipped unless it holds an absolute path, ending at /tmp.
fs::path temp_dir() {
  // XDG_RUNTIME_DIR is private to the user, so it beats the shared /tmp.
  if (const char* tmpdir = std::getenv("TMPDIR"); is_absolute_setting(tmpdir)) return tmpdir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); is_absolute_setting(runtime)) {
    return runtime;
  }
  return "/tmp";
}

std::string path_text(const fs::path& path) { return make_valid_utf8(path.native()); }

}  // namespace sorn::os
