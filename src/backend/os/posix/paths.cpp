// Where things are: the running program, the temporary folder, final paths.

#include <glib.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "backend/os/os.h"
#include "shell/os_error.h"

namespace sorn::backend::os {
namespace {

// Only a set value that starts with a slash counts, so an empty or relative setting falls through
// to the next choice.
bool is_absolute_setting(const char* value) { return value != nullptr && value[0] == '/'; }

}  // namespace

Result<fs::path> executable_path() {
  std::string buffer(PATH_MAX, '\0');
  // readlink writes no terminating NUL and answers the number of bytes it wrote, so the buffer is
  // cut to that length.
  ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  if (length < 0) return make_error(os_error_text(errno));
  buffer.resize(static_cast<size_t>(length));
  return fs::path(buffer);
}

fs::path temp_dir() {
  // XDG_RUNTIME_DIR is private to the user, so it beats the shared /tmp.
  if (const char* tmpdir = std::getenv("TMPDIR"); is_absolute_setting(tmpdir)) return tmpdir;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); is_absolute_setting(runtime)) {
    return runtime;
  }
  return "/tmp";
}

std::string path_text(const fs::path& path) {
  const std::string& bytes = path.native();
  std::unique_ptr<gchar, decltype(&g_free)> text(
      g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())), g_free);
  return text.get();
}

Result<fs::path> canonical_path(const fs::path& path) {
  // Given a null buffer, realpath allocates its result, which must be released with free.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), std::free);
  if (!resolved) return make_error(os_error_text(errno));
  return fs::path(resolved.get());
}

}  // namespace sorn::backend::os
