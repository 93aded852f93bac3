// Child processes on Windows, with the stand-in backend as the child.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "os/error.h"
#include "os/process.h"
#include "support/files.h"
#include "windows_fixtures.h"

namespace sorn::os {
namespace {

using namespace test;

class WindowsProcess : public testing::Test {
 protected:
  // Every child a test starts is kept in started. TearDown ends those still running, so a failed
  // assertion does not leave processes behind.
  void TearDown() override {
    for (const ChildProcess& child : started) {
      // exit_code without a timeout is empty while the child runs.
      if (!exit_code(child)) end_child(child);
    }
  }

  // A failed spawn is recorded as a test failure and yields an empty ChildProcess instead of
  // ending the test.
  ChildProcess start(Command command) {
    auto outcome = spawn(command);
    if (auto* failure = std::get_if<StartFailure>(&outcome)) {
      ADD_FAILURE() << failure->text;
      return {};
    }
    started.push_back(std::get<ChildProcess>(outcome));
    return started.back();
  }

  Command backend(const std::string& steps, std::vector<std::string> args = {}) {
    // The steps travel as an addition to the inherited environment under SORN_TEST_BACKEND.
    return Command{path_text(test_backend_exe()), std::move(args), {{"SORN_TEST_BACKEND", steps}}, {}};
  }

  std::vector<ChildProcess> started;
  TempDir dir;
  fs::path record = dir.path() / "record.txt";
};

TEST_F(WindowsProcess, ArgumentsEnvironmentAndWorkingFolderReachTheChild) {
  ScopedEnv replaced("kavo_port", "9999");  // replaced whatever its letter case
  ScopedEnv kept("SORN_TEST_MARK", "kept");
  fs::path folder = dir.path() / "work folder";
  fs::create_directories(folder);
  Command command = backend("record=" + path_text(record) + ";exit=0",
                            {"-m", "", "two words", "say \"hi\"", "C:\\trailing\\", "a\\\\\"b"});
  command.env_additions.emplace_back("KAVO_PORT", "5001");
  command.env_additions.emplace_back("KAVO_READY_FILE", "C:\\T\\kavo-host-ready.txt");
  command.working_dir = folder;

  ChildProcess child = start(command);

  ASSERT_EQ(exit_code(child, 10000), 0u);
  // The record shows the working folder, the two added variables, the inherited SORN_TEST_MARK and
  // each argument on its own line. no_browser is empty because it was not added.
  EXPECT_EQ(read_file(record), "cwd=" + path_text(folder) +
                                   "\nport=5001\nno_browser=\nready=C:\\T\\kavo-host-ready.txt\n"
                                   "mark=kept\narg=-m\narg=\narg=two words\narg=say \"hi\"\n"
                                   "arg=C:\\trailing\\\narg=a\\\\\"b\n");
}

TEST_F(WindowsProcess, ExitCheckAnswersNothingWhileRunningThenTheCode) {
  ChildProcess running = start(backend(""));
  // try_wait answers an empty optional while the child runs and its code once it has ended.
  // exit_code with a 10000 timeout waits for that end first.
  EXPECT_EQ(*try_wait(running), std::nullopt);

  ChildProcess ended = start(backend("exit=3"));
  ASSERT_TRUE(exit_code(ended, 10000));
  EXPECT_EQ(*try_wait(ended), std::optional<std::uint32_t>(3));

  // A default ChildProcess holds no handle, so try_wait fails with the invalid-handle text.
  EXPECT_EQ(try_wait(ChildProcess{}).error(), error_text(ERROR_INVALID_HANDLE));
}

TEST_F(WindowsProcess, TerminateEndsTheChildWithExitCode1) {
  ChildProcess child = start(backend(""));
  // terminate ends the child with exit code 1. Calling it again on the ended child still succeeds.
  ASSERT_TRUE(terminate(child));
  ASSERT_TRUE(wait(child));
  EXPECT_EQ(exit_code(child), 1u);
  // Already ended: still counts as terminated.
  EXPECT_TRUE(terminate(child));
  EXPECT_TRUE(wait(child));
}

TEST_F(WindowsProcess, ABareNameIsFoundByTheSystemsSearch) {
  // The folder of the running program is searched first, and ".exe" added.
  ChildProcess child = start(Command{"test_backend", {}, {{"SORN_TEST_BACKEND", "exit=4"}}, {}});
  EXPECT_EQ(exit_code(child, 10000), 4u);
}

TEST_F(WindowsProcess, FailedStartsNameTheSystemErrorAndItsKind) {
  struct Case {
    const char* name;
    std::string program;
    std::vector<DWORD> codes;  // Wine reports a missing folder as a missing file
    bool not_found;
  };
  for (const Case& c : std::vector<Case>{
           {"missing_file", path_text(dir.path() / "missing.exe"), {ERROR_FILE_NOT_FOUND}, true},
           {"missing_folder", path_text(dir.path() / "no" / "such.exe"),
            {ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND}, true},
           {"missing_bare_name", "sorn-no-such-program", {ERROR_FILE_NOT_FOUND}, true},
           {"a_folder", path_text(dir.path()), {ERROR_ACCESS_DENIED}, false},
       }) {
    auto outcome = spawn(Command{c.program, {}, {}, {}});
    auto* failure = std::get_if<StartFailure>(&outcome);
    ASSERT_NE(failure, nullptr) << c.name;
    bool known = false;
    // The failure text must equal one of the case's system texts. not_found is true for the three
    // missing cases and false for a folder given as the program.
    for (DWORD code : c.codes) known = known || failure->text == error_text(static_cast<int>(code));
    EXPECT_TRUE(known) << c.name << ": " << failure->text;
    EXPECT_EQ(failure->not_found, c.not_found) << c.name;
  }
}

TEST_F(WindowsProcess, RunToEndReadsAllOutputAndIgnoresTheExitCode) {
  // More output than a pipe holds: the run ends only if both are read.
  EXPECT_TRUE(run_to_end(backend("output=300000;exit=7")));
  // The exit code 2 is ignored here as well. The .probed record shows that --version reached the
  // child.
  EXPECT_TRUE(run_to_end(backend("record=" + path_text(record) + ";version_exit=2", {"--version"})));
  EXPECT_NE(read_file(record.string() + ".probed").find("arg=--version\n"), std::string::npos);
  // A start failure is reported with the system's text.
  EXPECT_EQ(run_to_end(Command{"sorn-no-such-program", {}, {}, {}}).error(),
            error_text(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace sorn::os
