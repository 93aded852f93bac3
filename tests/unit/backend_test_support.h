#pragma once
// Fixtures shared by the backend supervisor's tests: a scratch folder, a
// capture of standard error, a window that records emits, and small
// executables that stand in for the backend.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/supervisor_settings.h"
#include "shell/application.h"
#include "shell/window_handle.h"

namespace sorn::backend::test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "sorn-backend-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& content,
                       fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
  fs::permissions(path, perms);
}

inline std::string read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// A shell script of more than 1024 bytes, executable, so it passes as a
// shipped backend.
inline void write_backend_script(const fs::path& path, const std::string& body,
                                 const std::string& interpreter = "/bin/sh") {
  std::string script = "#!" + interpreter + "\n" + body + "\n";
  script += "# " + std::string(1100, '-') + "\n";
  write_file(path, script, fs::perms::owner_all);
}

// Sends everything written to descriptor 2 into a file while it lives.
class StderrCapture {
 public:
  StderrCapture() {
    std::string pattern = (fs::temp_directory_path() / "sorn-stderr-XXXXXX").string();
    int fd = ::mkstemp(pattern.data());
    path_ = pattern;
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;
  ~StderrCapture() {
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    fs::remove(path_);
  }

  std::string text() const { return read_file(path_); }

  // The captured text split at line feeds, without the last empty piece.
  std::vector<std::string> lines() const {
    std::vector<std::string> lines;
    std::istringstream stream(text());
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
  }

  // Waits until `piece` appears in the captured text.
  bool wait_for(const std::string& piece, std::chrono::milliseconds limit = 10s) const {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (text().find(piece) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

 private:
  fs::path path_;
  int saved_;
};

struct Emitted {
  std::string event;
  nlohmann::json payload;
};

// A window that records what is emitted through it and can refuse emits.
class RecordingWindow : public shell::WindowCore {
 public:
  explicit RecordingWindow(std::string emit_error = {}) : emit_error_(std::move(emit_error)) {}

  const std::string& label() const override { return label_; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    emitted_.push_back({std::string(event), payload});
    changed_.notify_all();
    if (!emit_error_.empty()) return make_error(emit_error_);
    return {};
  }
  Result<shell::EventId> listen(std::string_view, shell::EventListener) override { return 1u; }
  Result<void> eval(std::string) override { return {}; }
  Result<void> set_theme(shell::Theme) override { return {}; }
  Result<void> set_icon(shell::Icon) override { return {}; }
  Result<shell::NativeWindow> native_window() override { return shell::NativeWindow{shell::X11Window{}}; }
  shell::ApplicationHandle app_handle() override { return shell::ApplicationHandle(nullptr); }

  std::vector<Emitted> emitted() {
    std::lock_guard lock(mutex_);
    return emitted_;
  }
  // Waits until at least `count` emits have been recorded.
  bool wait_for_emits(size_t count, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return emitted_.size() >= count; });
  }

 private:
  std::string label_ = "main";
  std::string emit_error_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Emitted> emitted_;
};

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

}  // namespace sorn::backend::test
