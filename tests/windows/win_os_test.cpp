// The Windows form's system texts, threads, random bytes and standard error.

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "os/diagnostics.h"
#include "os/error.h"
#include "os/random.h"
#include "os/standard_streams.h"
#include "os/thread.h"
#include "os/windows/win_start_errors.h"
#include "support/stderr_capture.h"

namespace sorn::os {
namespace {

TEST(ErrorText, IsTheSystemMessageWithItsCode) {
  struct Case {
    int code;
    // Windows' English wording, and Wine's.
    std::vector<std::string> texts;
  };
  // Each text must end in " (os error N)", and the part before that suffix must be one of the
  // listed wordings.
  for (const Case& c : std::vector<Case>{
           {2, {"The system cannot find the file specified.", "File not found."}},
           {3, {"The system cannot find the path specified.", "Path not found."}},
           {5, {"Access is denied.", "Access denied."}},
       }) {
    std::string text = error_text(c.code);
    std::string suffix = " (os error " + std::to_string(c.code) + ")";
    ASSERT_TRUE(text.ends_with(suffix)) << text;
    std::string message = text.substr(0, text.size() - suffix.size());
    EXPECT_NE(std::find(c.texts.begin(), c.texts.end(), message), c.texts.end()) << text;
  }
  // No line break of the system's message is left before the code.
  EXPECT_EQ(error_text(ERROR_INVALID_HANDLE).find_first_of("\r\n"), std::string::npos);
}

TEST(StartErrors, NotFoundKindIsErrors2_3_15_53And67) {
  // Only these five codes count as not found; access denied (5), invalid handle (6) and the others
  // do not.
  for (DWORD code : {2, 3, 15, 53, 67}) EXPECT_TRUE(win::is_not_found(code)) << code;
  for (DWORD code : {0, 1, 5, 6, 87, 193, 1157}) EXPECT_FALSE(win::is_not_found(code)) << code;
}

// Where the named thread runs: its description and the stack reserved.
struct SeenOnThread {
  std::wstring name;
  ULONG_PTR stack_reserved = 0;
};

TEST(Threads, NamedThreadHasItsNameAndStackAndIsWaitedFor) {
  SeenOnThread seen;
  // 8 MiB is requested as the stack. The body reads it back as the span between the thread's low
  // and high stack limits.
  auto ran = run_on_named_thread("gen-app-context", 8 * 1024 * 1024, [&] {
    using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);
    // GetThreadDescription is looked up at run time. If it is absent or fails, seen.name stays
    // empty and the name check fails.
    auto get_description = reinterpret_cast<GetThreadDescriptionFunction>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
    PWSTR description = nullptr;
    if (get_description && SUCCEEDED(get_description(::GetCurrentThread(), &description))) {
      seen.name = description;
      ::LocalFree(description);
    }
    ULONG_PTR low = 0, high = 0;
    ::GetCurrentThreadStackLimits(&low, &high);
    seen.stack_reserved = high - low;
  });
  ASSERT_TRUE(ran) << ran.error();
  EXPECT_EQ(seen.name, L"gen-app-context");
  EXPECT_EQ(seen.stack_reserved, 8u * 1024 * 1024);
}

TEST(Threads, AFaultEndsOnlyItsThread) {
  test::StderrCapture stderr_capture;
  // The exception thrown in the body does not reach the caller. run_on_named_thread still reports
  // success and writes one line naming the thread and the message.
  auto ran = run_on_named_thread("faulty", 0, [] { throw std::runtime_error("boom"); });
  EXPECT_TRUE(ran);
  EXPECT_EQ(stderr_capture.text(), "the thread faulty ended by a fault: boom\n");
}

TEST(Threads, DetachedThreadRuns) {
  // A manual-reset event that starts unset. The detached body sets it, and the test waits up to
  // ten seconds because a detached thread cannot be joined.
  HANDLE done = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_TRUE(spawn_detached([done] { ::SetEvent(done); }));
  EXPECT_EQ(::WaitForSingleObject(done, 10000), WAIT_OBJECT_0);
  ::CloseHandle(done);
}

TEST(Random, FillsTheBuffer) {
  std::array<std::uint8_t, 64> first{}, second{};
  ASSERT_TRUE(fill_random(first));
  ASSERT_TRUE(fill_random(second));
  // Two 64-byte fills are expected to differ.
  EXPECT_NE(first, second);
}

TEST(StandardError, LinesArriveWholeAsUtf8) {
  test::StderrCapture stderr_capture;
  // guard_standard_streams returns true while an error stream exists. eprint_line ends every line,
  // even an empty one, with a newline and passes the text through as UTF-8.
  EXPECT_TRUE(guard_standard_streams());
  eprint_line("详细错误: File not found. (os error 2)");
  eprint_line("");
  EXPECT_EQ(stderr_capture.text(), "详细错误: File not found. (os error 2)\n\n");
}

TEST(StandardError, WithoutOneDiagnosticsAreDropped) {
  // The real handle is saved and restored so later tests can write to standard error again. With a
  // null handle, guard_standard_streams returns false.
  HANDLE saved = ::GetStdHandle(STD_ERROR_HANDLE);
  ::SetStdHandle(STD_ERROR_HANDLE, nullptr);
  bool has_error_stream = guard_standard_streams();
  eprint_line("goes nowhere");  // and does not fail
  ::SetStdHandle(STD_ERROR_HANDLE, saved);
  EXPECT_FALSE(has_error_stream);
}

}  // namespace
}  // namespace sorn::os
