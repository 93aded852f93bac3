#pragma once
// A program started for a window test: its own process group, its standard
// error read into lines that the test waits for, and at its end everything
// it started ended with it (a backend leads a process group of its own).

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sorn::window_test {

struct LaunchOptions {
  std::filesystem::path program;
  std::vector<std::string> arguments{};
  // Added to the test's own environment, replacing variables of the same name.
  std::vector<std::pair<std::string, std::string>> environment{};
  std::filesystem::path working_directory{};
};

struct StderrLine {
  std::size_t index = 0;
  std::string text;
};

class ChildProcess {
 public:
  // Throws std::system_error when the program cannot be started.
  explicit ChildProcess(const LaunchOptions& spec);
  // Ends the program and every process it started, see kill_with_descendants.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // The first line at `from` or later that contains `fragment`; lines of
  // other programs (GTK, WebKit, a backend) may come in between.
  std::optional<StderrLine> wait_for_line(const std::string& fragment,
                                          std::chrono::milliseconds timeout,
                                          std::size_t from = 0);
  std::vector<std::string> stderr_lines() const;

  // The exit code, or 128 plus the signal number when a signal ended it;
  // nothing when the program is still running after `timeout`.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

  // Ends the program, every process below it, every orphan the test
  // process adopted, and the process groups of all of them; reaps the
  // program.
  void kill_with_descendants();

 private:
  void read_stderr(int fd);
  bool reap(int options);

  std::string name_;
  pid_t pid_ = -1;
  std::optional<int> exit_code_;
  std::atomic<bool> stop_reading_{false};
  mutable std::mutex lines_mutex_;
  std::condition_variable line_added_;
  std::vector<std::string> lines_;
  bool stderr_closed_ = false;
  std::thread reader_;
};

}  // namespace sorn::window_test
