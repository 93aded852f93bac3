#pragma once
// Captures what the code under test writes to standard error.

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"

namespace sorn::test {

using namespace std::chrono_literals;

// Sends everything written to standard error into a file while it lives.
class StderrCapture {
 public:
#ifdef _WIN32
  StderrCapture() {
    path_ = fs::temp_directory_path() / ("sorn-stderr-" + std::to_string(std::random_device()()));
    file_ = ::CreateFileW(path_.c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          CREATE_ALWAYS, 0, nullptr);
    saved_ = ::GetStdHandle(STD_ERROR_HANDLE);
    ::SetStdHandle(STD_ERROR_HANDLE, file_);
  }
  ~StderrCapture() {
    ::SetStdHandle(STD_ERROR_HANDLE, saved_);
    ::CloseHandle(file_);
    fs::remove(path_);
  }
#else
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
#endif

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
#ifdef _WIN32
  HANDLE file_;
  HANDLE saved_;
#else
  int saved_;
#endif
};

}  // namespace sorn::test
