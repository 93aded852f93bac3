#pragma once
// Fixtures of the backend supervisor's tests: small executables that stand
// in for the backend, and a program folder with shortened timings.

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "backend/supervisor_settings.h"
#include "support/files.h"
#include "support/recording_window.h"
#include "support/stderr_capture.h"

namespace sorn::backend::test {

using namespace sorn::test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

#ifndef _WIN32
// A shell script of more than 1024 bytes, executable, so it passes as a
// shipped backend.
inline void write_backend_script(const fs::path& path, const std::string& body,
                                 const std::string& interpreter = "/bin/sh") {
  std::string script = "#!" + interpreter + "\n" + body + "\n";
  script += "# " + std::string(1100, '-') + "\n";
  write_file(path, script, fs::perms::owner_all);
}

#endif

// A program folder inside `root`: the running program is root/app/sorn and
// the temporary folder root/tmp. Timings are shortened.
inline SupervisorSettings settings_for(const fs::path& root) {
  fs::create_directories(root / "app");
  fs::create_directories(root / "tmp");
  SupervisorSettings settings;
  settings.executable_path = root / "app" / "sorn";
  settings.temp_dir = root / "tmp";
  settings.poll_pause = 10ms;
  settings.polls = 20;
  settings.fallback_delay = 20ms;
  return settings;
}

#ifndef _WIN32
// Whether a child of this process is still running (it is not reaped).
inline bool child_running(pid_t pid) {
  int status;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

inline void end_child(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status;
  ::waitpid(pid, &status, 0);
}

// The process id that a test script wrote into `path`, waiting for it.
inline pid_t wait_for_pid_file(const fs::path& path) {
  for (int i = 0; i < 1000 && read_file(path).empty(); ++i) std::this_thread::sleep_for(5ms);
  return static_cast<pid_t>(std::stoi(read_file(path)));
}
#endif

}  // namespace sorn::backend::test
