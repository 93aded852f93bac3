// start_backend on Windows, with the stand-in backend: what it is given, the
// texts of failed starts, the wait, and the stop.

#include <windows.h>

#include <gtest/gtest.h>

#include "backend/backend_process.h"
#include "backend/handshake.h"
#include "backend/launch.h"
#include "backend/start_backend.h"
#include "os/error.h"
#include "support/backend_fixtures.h"
#include "windows_fixtures.h"

namespace sorn::backend {
namespace {

using namespace test;

// Each test gets a fresh temporary folder, settings pointed at it, a recording window and a
// capture of standard error. TearDown calls stop_backend, so a child stored by one test does not
// outlive it.
class WindowsBackend : public testing::Test {
 protected:
  void TearDown() override { stop_backend(); }

  // Every start passes the same RecordingWindow, so the window can be inspected afterwards. The
  // result is the backend URL or the failure text.
  Result<std::string> start() { return start_backend(shell::WindowHandle(window), settings); }

  // Places the stand-in as `path`; it is far larger than 1024 bytes.
  void place_backend(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(test_backend_exe(), path, fs::copy_options::overwrite_existing);
  }

  TempDir dir;
  // The settings come from an immediately invoked lambda so that they can use dir. dir is declared
  // above, so it is built first; moving it below this member would read an unconstructed TempDir.
  SupervisorSettings settings = [this] {
    auto s = settings_for(dir.path());
    // Placing executable_path under app makes app the folder in which start_backend looks for the
    // bundled exe. The development form looks in the root above it.
    s.executable_path = dir.path() / "app" / "sorn.exe";
    s.polls = 500;  // time enough for a slow machine; a success ends the wait early
    return s;
  }();
  fs::path app = dir.path() / "app";
  fs::path ready_file = dir.path() / "tmp" / "kavo-host-ready.txt";
  // The test backend writes what it received to record. The expected texts below rely on this.
  fs::path record = dir.path() / "record.txt";
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
  StderrCapture stderr_capture;
};

TEST_F(WindowsBackend, ShippedFormGetsTheEnvironmentRunsInItsFolderAndIsQuotedWithBackslashes) {
  // The ready line ends in CRLF, but start() is expected to return the URL without it. The line
  // ending is therefore stripped before the URL is returned.
  ScopedEnv steps("SORN_TEST_BACKEND", "record=" + os::path_text(record) + ";ready=http://127.0.0.1:5001/\r\n");
  // The parent sets Kavo_Port to 9999, yet the record shows port=5001. The child's value replaces
  // the inherited one whatever its letter case.
  ScopedEnv replaced("Kavo_Port", "9999");
  fs::path exe = app / "resources" / "sorn-backend" / "Sorn.exe";
  place_backend(exe);

  auto url = start();

  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url, "http://127.0.0.1:5001/");
  // The bundled form runs in the exe's own folder and gets port, no-browser and the ready file
  // through the environment, with no arguments. mark is empty because SORN_TEST_MARK is not set
  // here.
  EXPECT_EQ(read_file(record), "cwd=" + os::path_text(exe.parent_path()) +
                                   "\nport=5001\nno_browser=1\nready=" +
                                   os::path_text(ready_file) + "\nmark=\n");
  auto lines = stderr_capture.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Found bundled backend exe: \"" + doubled_backslashes(exe) + "\"");
  EXPECT_EQ(lines[1], "Waiting for backend ready file at: \"" + doubled_backslashes(ready_file) + "\"");
  // The file exists by now or not; when it does, its extended-length form.
  EXPECT_TRUE(lines[2] == "Ready file absolute path: \"" + doubled_backslashes(ready_file) + "\"" ||
              lines[2].starts_with("Ready file absolute path: \"\\\\\\\\?\\\\"))
      << lines[2];
  EXPECT_EQ(lines.back(), "Backend ready file found with URL: http://127.0.0.1:5001/");
  // The ready file is deleted once it has been read.
  EXPECT_FALSE(fs::exists(ready_file));
  // A successful start leaves the child stored in backend_process; TearDown's stop_backend ends
  // it.
  EXPECT_TRUE(backend_process.holds_child());
}

TEST_F(WindowsBackend, DevelopmentFormProbesAndRunsTheProjectInterpreter) {
  ScopedEnv steps("SORN_TEST_BACKEND", "record=" + os::path_text(record) +
                                           ";version_exit=3;ready=http://127.0.0.1:5001/");
  // A src-host entry in the root plus .venv/Scripts/python.exe selects the development form. That
  // form passes port, no-browser and the ready file as command-line flags, so those environment
  // fields are empty in the record.
  write_file(dir.path() / "src-host", "");
  fs::path python = dir.path() / ".venv/Scripts/python.exe";
  place_backend(python);

  auto url = start();

  ASSERT_TRUE(url) << url.error();
  // The .probed record shows the interpreter was run once as a probe before the real start. Here
  // the probe exits with a nonzero code and the start still succeeds.
  EXPECT_TRUE(fs::exists(record.string() + ".probed"));
  EXPECT_EQ(read_file(record), "cwd=" + os::path_text(dir.path()) +
                                   "\nport=\nno_browser=\nready=\nmark=\narg=-m\narg=kavo.main\n"
                                   "arg=--port\narg=5001\narg=--no-browser\narg=--ready-file\narg=" +
                                   os::path_text(ready_file) + "\n");
  auto lines = stderr_capture.lines();
  ASSERT_GE(lines.size(), 2u);
  // The interpreter as plain text, the project root quoted.
  EXPECT_EQ(lines[0], "Using Python: " + os::path_text(python));
  EXPECT_EQ(lines[1], "Project root: \"" + doubled_backslashes(dir.path()) + "\"");
}

TEST_F(WindowsBackend, FailedStartsGiveTheHintOnlyForMissingFiles) {
  const std::string hint(missing_runtime_hint);
  struct Case {
    const char* name;
    fs::path program;
    bool hint;
  };
  // A missing file and a missing folder start with missing_runtime_hint. Naming a folder as the
  // program fails with access denied and gets only the plain prefix.
  for (const Case& c : std::vector<Case>{
           {"missing_file", app / "Sorn.exe", true},
           {"missing_folder", app / "no" / "Sorn.exe", true},
           {"access_denied_for_a_folder", app, false},
       }) {
    auto started = launch(os::Command{os::path_text(c.program), {}, {}, {}});
    ASSERT_FALSE(started) << c.name;
    const std::string& text = started.error();
    std::string prefix = c.hint ? hint : "Failed to start backend: ";
    ASSERT_TRUE(text.starts_with(prefix)) << c.name << ": " << text;
    std::string detail = text.substr(prefix.size());
    // Any of the three system texts is accepted for the detail. The check that follows ties access
    // denied to exactly the cases without the hint.
    EXPECT_TRUE(detail == os::error_text(ERROR_FILE_NOT_FOUND) ||
                detail == os::error_text(ERROR_PATH_NOT_FOUND) ||
                detail == os::error_text(ERROR_ACCESS_DENIED))
        << c.name << ": " << detail;
    EXPECT_EQ(detail == os::error_text(ERROR_ACCESS_DENIED), !c.hint) << c.name;
  }
}

TEST_F(WindowsBackend, ABackendThatExitsEarlyIsReportedWithItsExitCode) {
  ScopedEnv steps("SORN_TEST_BACKEND", "exit=3");
  place_backend(app / "Sorn.exe");
  // A child that exits before writing the ready file ends the wait with its exit status and is not
  // kept in backend_process.
  EXPECT_EQ(start().error(), "Backend process exited with status: ExitStatus(ExitStatus(3))");
  EXPECT_FALSE(backend_process.holds_child());
}

TEST_F(WindowsBackend, AFileWrittenLateIsTakenAndAReadyFileFolderIsRefused) {
  place_backend(app / "Sorn.exe");
  // Polls come every 10 ms, and the 500 of them leave room for the delayed write requested by
  // after=100.
  settings.poll_pause = std::chrono::milliseconds(10);
  {
    // Scoped so that SORN_TEST_BACKEND is restored before the second start. stop_backend then ends
    // the first child, so the second start begins with nothing stored.
    ScopedEnv steps("SORN_TEST_BACKEND", "after=100;ready=http://late.test/");
    EXPECT_EQ(*start(), "http://late.test/");
  }
  stop_backend();

  ScopedEnv steps("SORN_TEST_BACKEND", "after=100;ready_folder=1");
  // ready_folder makes the backend put a folder where the ready file belongs. The read refuses
  // anything that is not a regular file.
  EXPECT_EQ(start().error(), "Failed to read ready file: not a regular file");
}

TEST_F(WindowsBackend, StopTerminatesTheStoredBackendWithExitCode1) {
  // With empty steps the children keep running until they are ended.
  ScopedEnv steps("SORN_TEST_BACKEND", "");
  os::Command command{os::path_text(test_backend_exe()), {}, {}, {}};
  auto first = std::get<os::ChildProcess>(os::spawn(command));
  auto second = std::get<os::ChildProcess>(os::spawn(command));
  // Storing the second child replaces the first in backend_process, and stop_backend terminates
  // only the one stored.
  backend_process.store(first);
  backend_process.store(second);

  stop_backend();

  EXPECT_EQ(exit_code(second), 1u);
  EXPECT_FALSE(backend_process.holds_child());
  // The earlier backend was released, not stopped.
  EXPECT_EQ(exit_code(first), std::nullopt);
  // The first child is still running, so it is ended here rather than left behind the test.
  end_child(first);
  // Stopping writes nothing to standard error.
  EXPECT_EQ(stderr_capture.text(), "");
}

}  // namespace
}  // namespace sorn::backend
