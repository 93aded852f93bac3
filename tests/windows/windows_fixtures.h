#pragma once
// Fixtures of the Windows tests: the stand-in backend beside the tests, the
// process environment, and child processes by their handles.

#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>

#include "os/paths.h"
#include "os/process.h"
#include "os/windows/win_text.h"

namespace sorn::test {

namespace fs = std::filesystem;

// Children that a test leaves running, as the supervisor leaves a backend
// whose start failed, end with the test program: it runs in a job that ends
// them when it closes.
inline const bool children_end_with_the_test = [] {
  HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return ::AssignProcessToJobObject(job, ::GetCurrentProcess()) != FALSE;
}();

// test_backend.exe, built beside the test programs.
inline fs::path test_backend_exe() { return os::executable_path()->parent_path() / "test_backend.exe"; }

// Sets a variable of this process's environment for the length of a test;
// children started meanwhile inherit it.
class ScopedEnv {
 public:
  ScopedEnv(const std::string& name, const std::string& value) : name_(os::win::wide(name)) {
    wchar_t buffer[32768];
    DWORD length = ::GetEnvironmentVariableW(name_.c_str(), buffer, 32768);
    if (length > 0) old_ = std::wstring(buffer, length);
    ::SetEnvironmentVariableW(name_.c_str(), os::win::wide(value).c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { ::SetEnvironmentVariableW(name_.c_str(), old_ ? old_->c_str() : nullptr); }

 private:
  std::wstring name_;
  std::optional<std::wstring> old_;
};

// The child's exit code once it has ended (waiting up to `limit_ms`), or
// nothing while it runs.
inline std::optional<DWORD> exit_code(const os::ChildProcess& child, DWORD limit_ms = 0) {
  if (::WaitForSingleObject(child.handle.get(), limit_ms) != WAIT_OBJECT_0) return std::nullopt;
  DWORD code;
  ::GetExitCodeProcess(child.handle.get(), &code);
  return code;
}

inline void end_child(const os::ChildProcess& child) {
  ::TerminateProcess(child.handle.get(), 9);
  ::WaitForSingleObject(child.handle.get(), INFINITE);
}

// A path's text with every backslash written twice, as quoted paths show it.
inline std::string doubled_backslashes(const fs::path& path) {
  std::string out;
  for (char c : os::path_text(path)) {
    out += c;
    if (c == '\\') out += c;
  }
  return out;
}

}  // namespace sorn::test
