/*
 * Starts the backend process and waits for it to say where it serves. start_backend finds the
 * program's folder, looks for the project root from there, places the ready file in the temporary
 * folder and picks a command: a bundled backend executable when one is found beside the program,
 * else a development command that needs the project root. A ready file left by an earlier run is
 * removed before the launch, so the file that is waited for can come only from this child.
 * Launching and waiting are handed to launch and wait_for_ready_file.
 */
#include "backend/start_backend.h"

#include "backend/handshake.h"
#include "backend/launch.h"
#include "backend/locate.h"
#include "backend/quoted_path.h"
#include "backend/ready_file.h"
#include "os/files.h"
#include "os/paths.h"
#include "os/diagnostics.h"

namespace sorn::backend {
namespace {

// Prefers the settings' executable path, then the running program's own path; when neither is
// known it answers nothing, which start_backend turns into "Could not find executable directory".
std::optional<std::filesystem::path> executable_dir(const SupervisorSettings& settings) {
  std::filesystem::path exe;
  if (settings.executable_path) {
    exe = *settings.executable_path;
  } else if (auto running = os::executable_path()) {
    exe = *running;
  } else {
    return std::nullopt;
  }
  return parent_of(exe);
}

Result<os::Command> backend_command(const std::filesystem::path& exe_dir,
                                    const std::optional<std::filesystem::path>& project_root,
                                    const std::string& ready_file_text) {
  // A bundled backend wins over the development command, so a missing project root is an error
  // only when no bundled executable is found.
  if (auto exe = find_backend_exe(exe_dir)) {
    os::eprint_line("Found bundled backend exe: " + quoted_path(*exe));
    return shipped_command(*exe, ready_file_text);
  }
  if (!project_root) return make_error("Could not find project root directory");
  return development_command(*project_root, ready_file_text);
}

// Removes a ready file that an earlier run left behind, so that only the
// backend about to start can answer. Another user's file in a shared folder,
// or a folder of that name, fails the start instead.
Result<void> remove_leftover_ready_file(const std::filesystem::path& ready_file) {
  // No entry at that path means there is nothing to clear.
  if (!os::entry_exists(ready_file)) return {};
  auto removed = os::remove_file(ready_file);
  // Gone meanwhile counts as removed.
  if (removed || !os::entry_exists(ready_file)) return {};
  return make_error("Failed to remove leftover ready file " + quoted_path(ready_file) + ": " +
                    removed.error());
}

}  // namespace

Result<std::string> start_backend(shell::WindowHandle window, const SupervisorSettings& settings,
                                  const UrlAnnouncement& announcing) {
  auto exe_dir = executable_dir(settings);
  if (!exe_dir) return make_error("Could not find executable directory");
  auto project_root = find_project_root(*exe_dir);
  // The file name is fixed; only its folder varies: the settings' temp_dir when set, else the
  // system's temporary folder.
  std::filesystem::path ready_file = settings.temp_dir.value_or(os::temp_dir()) / ready_file_name;
  prepare_runtime_library(*exe_dir);

  // The command carries the ready file's path as text, so the backend is told where to write its
  // answer.
  auto command = backend_command(*exe_dir, project_root, os::path_text(ready_file));
  if (!command) return make_error(command.error());
  // Runs after the command is built and before the launch: a stale file still present once the
  // child runs could be read as this child's answer.
  if (auto removed = remove_leftover_ready_file(ready_file); !removed) {
    return make_error(removed.error());
  }
  auto child = launch(*command);
  if (!child) return make_error(child.error());
  return wait_for_ready_file(*child, ready_file, window, settings, announcing);
}

}  // namespace sorn::backend
