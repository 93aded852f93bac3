// The command line and environment block of a Windows child process.

#include "os/windows/win_command_line.h"

#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorn::os::win {
namespace {

// What a Windows program reads back from the command line.
std::vector<std::wstring> parsed(const std::wstring& line) {
  // CommandLineToArgvW splits the line as a Windows program would, which is the reading the
  // quoting must survive. Its array is copied out and then freed with LocalFree.
  int count = 0;
  wchar_t** args = ::CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::wstring> out(args, args + count);
  ::LocalFree(args);
  return out;
}

TEST(CommandLine, EveryArgumentIsReadBackUnchanged) {
  struct Case {
    std::wstring argument, quoted;
  };
  // Arguments without blanks or quotes stay bare, even with a trailing backslash or a leading
  // double backslash. Backslashes are doubled only before a quote or before the closing quote, as
  // in the quoted path ending in a backslash.
  for (const Case& c : std::vector<Case>{
           {L"plain", L"plain"},
           {L"", L"\"\""},
           {L"two words", L"\"two words\""},
           {L"tab\there", L"\"tab\there\""},
           {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
           {L"C:\\Program Files\\Sorn\\", L"\"C:\\Program Files\\Sorn\\\\\""},
           {L"C:\\no\\blanks\\", L"C:\\no\\blanks\\"},
           {L"a\\\\\"b", L"\"a\\\\\\\\\\\"b\""},
           {L"\\\\server\\share\\kavo-host-ready.txt", L"\\\\server\\share\\kavo-host-ready.txt"},
           {L"--ready-file", L"--ready-file"},
       }) {
    EXPECT_EQ(quote_argument(c.argument), c.quoted);
    // The program path contains a space, so command_line must quote it as well. The following
    // argument "next" shows where each case ends.
    auto args = parsed(command_line(L"C:\\Program Files\\python.exe", {c.argument, L"next"}));
    EXPECT_EQ(args, (std::vector<std::wstring>{L"C:\\Program Files\\python.exe", c.argument, L"next"}));
  }
}

TEST(EnvironmentBlock, AdditionsReplaceAnyCaseAndTheBlockIsSortedWithoutCase) {
  // kavo_port from the parent is dropped in favour of the KAVO_PORT addition. All entries are then
  // ordered ignoring case, so "=C:" comes first, then A, b and the KAVO entries, then Path.
  std::wstring block = environment_block(
      {L"Path=C:\\Windows", L"kavo_port=9999", L"=C:=C:\\work", L"b=2", L"A=1"},
      {{L"KAVO_PORT", L"5001"}, {L"KAVO_NO_BROWSER", L"1"}, {L"KAVO_READY_FILE", L"C:\\T\\r.txt"}});
  std::wstring expected;
  for (const wchar_t* entry : {L"=C:=C:\\work", L"A=1", L"b=2", L"KAVO_NO_BROWSER=1",
                               L"KAVO_PORT=5001", L"KAVO_READY_FILE=C:\\T\\r.txt", L"Path=C:\\Windows"}) {
    expected += entry;
    expected.push_back(L'\0');
  }
  // Each entry ends in a NUL and the block with one more.
  expected.push_back(L'\0');
  EXPECT_EQ(block, expected);
}

TEST(EnvironmentBlock, SplitsWhatWindowsAnswers) {
  const wchar_t block[] = L"=C:=C:\\work\0A=1\0\0";
  EXPECT_EQ(split_environment_block(block), (std::vector<std::wstring>{L"=C:=C:\\work", L"A=1"}));
  // An empty environment still yields the two closing NULs.
  EXPECT_EQ(environment_block({}, {}), std::wstring(2, L'\0'));
}

}  // namespace
}  // namespace sorn::os::win
