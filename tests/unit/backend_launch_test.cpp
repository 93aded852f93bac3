// start_backend up to the start of the backend: which program it runs, with
// what, and the texts of a failed start.

#include <gtest/gtest.h>

#include "backend/backend_process.h"
#include "backend/launch.h"
#include "backend/start_backend.h"
#include "support/backend_fixtures.h"
#include "support/forked_child.h"

namespace sorn::backend {
namespace {

using namespace test;

// Sets an environment variable for the length of a test.
class ScopedEnv {
 public:
  // Keeps the earlier value, if there was one, so the destructor can put the environment back; a
  // variable that was set to an empty value is restored as set, not removed. Only the pointer to
  // the name is kept, so the name must outlive the object; every use here passes a string literal.
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  // Restores or removes the variable so that a change such as PATH does not reach later tests in
  // the same process.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A backend script body. Asked for "--version", it leaves a mark and exits
// with `version_exit`; otherwise it records what it was given into `record`,
// reports a URL in the ready file (from KAVO_READY_FILE or the argument after
// --ready-file) and keeps running.
std::string recording_backend(const fs::path& record, int version_exit = 0) {
  // The version probe is answered before anything is recorded, leaving only the record.probed
  // mark. The ready path comes from KAVO_READY_FILE unless an argument follows --ready-file. The
  // URL is written to a .part file and then moved into place, so a poller never reads a
  // half-written file. The final exec keeps the process running, so the launcher holds a live
  // child. The record lines come in the order the expected strings below spell out.
  return "[ \"$1\" = --version ] && { touch '" + record.string() + ".probed'; exit " +
         std::to_string(version_exit) + "; }\n" + R"sh(ready="$KAVO_READY_FILE"
prev=""
for arg in "$@"; do [ "$prev" = "--ready-file" ] && ready="$arg"; prev="$arg"; done
{ echo "args=$*"; echo "cwd=$(pwd)"; echo "port=$KAVO_PORT"; echo "no_browser=$KAVO_NO_BROWSER";
  echo "ready=$KAVO_READY_FILE"; echo "mark=$SORN_TEST_MARK"; } > ")sh" +
         record.string() + R"sh("
printf 'http://127.0.0.1:5001/\n' > "$ready.part" && mv "$ready.part" "$ready"
exec sleep 30)sh";
}

// backend_process is shared by all tests, so TearDown stops whatever child a test left stored in
// it.
class StartBackend : public testing::Test {
 protected:
  void TearDown() override { stop_backend(); }

  // Each call starts from the fixture's current settings, so a test may change them first, as
  // WithoutExecutableFolder does.
  Result<std::string> start() {
    return start_backend(shell::WindowHandle(window), settings);
  }

  TempDir dir;
  SupervisorSettings settings = [this] {
    auto s = settings_for(dir.path());
    s.polls = 500;  // time enough for a slow machine; a success ends the wait early
    return s;
  }();
  // These are the paths the launcher is expected to use under the settings made by settings_for
  // for this temporary folder.
  fs::path app = dir.path() / "app";
  fs::path ready_file = dir.path() / "tmp" / "kavo-host-ready.txt";
  fs::path record = dir.path() / "record.txt";
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
  StderrCapture stderr_capture;
};

// KAVO_PORT is set to 9999 in this process, yet the backend sees 5001, while SORN_TEST_MARK passes
// through unchanged. The shipped program gets no arguments and runs in its own folder.
TEST_F(StartBackend, ShippedFormGetsTheEnvironmentAndRunsInItsFolder) {
  ScopedEnv kept("SORN_TEST_MARK", "kept");
  ScopedEnv replaced("KAVO_PORT", "9999");
  fs::path exe = app / "resources" / "sorn-backend" / "Sorn.exe";
  write_backend_script(exe, recording_backend(record));

  auto url = start();

  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(*url, "http://127.0.0.1:5001/");
  EXPECT_EQ(read_file(record), "args=\ncwd=" + exe.parent_path().string() +
                                   "\nport=5001\nno_browser=1\nready=" + ready_file.string() +
                                   "\nmark=kept\n");
  // Only the first two lines, the start of the third and the last line are fixed; any lines in
  // between are not checked.
  auto lines = stderr_capture.lines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Found bundled backend exe: \"" + exe.string() + "\"");
  EXPECT_EQ(lines[1], "Waiting for backend ready file at: \"" + ready_file.string() + "\"");
  EXPECT_TRUE(lines[2].starts_with("Ready file absolute path: \"")) << lines[2];
  EXPECT_EQ(lines.back(), "Backend ready file found with URL: http://127.0.0.1:5001/");
  // The child stays stored after success, which is what lets TearDown end it.
  EXPECT_TRUE(backend_process.holds_child());
}

// The src-host file makes the temporary folder the project root, and the interpreter sits in its
// .venv. The probe exits 3, yet the start goes ahead.
TEST_F(StartBackend, DevelopmentFormProbesAndRunsTheProjectInterpreter) {
  write_file(dir.path() / "src-host", "");
  fs::path python = dir.path() / ".venv" / "Scripts" / "python.exe";
  // Fails the probe on purpose: only whether it starts counts.
  write_backend_script(python, recording_backend(record, 3));

  auto url = start();

  ASSERT_TRUE(url) << url.error();
  EXPECT_TRUE(fs::exists(record.string() + ".probed"));
  std::string recorded = read_file(record);
  // A search is used so that only the arguments and working folder are checked, not the
  // environment lines after them.
  EXPECT_NE(recorded.find("args=-m kavo.main --port 5001 --no-browser --ready-file " +
                          ready_file.string() + "\ncwd=" + dir.path().string() + "\n"),
            std::string::npos)
      << recorded;
  auto lines = stderr_capture.lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Using Python: " + python.string());
  EXPECT_EQ(lines[1], "Project root: \"" + dir.path().string() + "\"");
}

// With no .venv interpreter, the bare name python is run. /usr/bin and /bin stay on PATH so the
// script can still find sh and sleep.
TEST_F(StartBackend, DevelopmentFormFindsPythonOnTheSearchPath) {
  write_file(dir.path() / "src-host", "");
  write_backend_script(dir.path() / "bin" / "python", recording_backend(record));
  ScopedEnv path("PATH", (dir.path() / "bin").string() + ":/usr/bin:/bin");

  auto url = start();

  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(stderr_capture.lines().at(0), "Using Python: python");
}

// PATH holds only an empty folder, so running python fails. Exactly the two lines are printed,
// which shows that nothing is logged after the project root.
TEST_F(StartBackend, DevelopmentFormWithoutAnyPython) {
  write_file(dir.path() / "src-host", "");
  fs::create_directories(dir.path() / "empty");
  ScopedEnv path("PATH", (dir.path() / "empty").string());

  auto url = start();

  EXPECT_EQ(url.error(), "Python is not found at: python. Please ensure Python is installed.");
  EXPECT_EQ(stderr_capture.lines(),
            (std::vector<std::string>{"Using Python: python",
                                      "Project root: \"" + dir.path().string() + "\""}));
}

// There is neither a backend program nor a src-host, but the shipped runtime copy is still renamed
// before the start fails, and nothing is printed.
TEST_F(StartBackend, WithoutBackendOrProjectRootAfterPreparingTheRuntimeLibrary) {
  fs::path folder = app / "resources" / "sorn-backend";
  write_file(folder / "vcruntime140.dll.ship", "lib");

  EXPECT_EQ(start().error(), "Could not find project root directory");
  EXPECT_TRUE(fs::exists(folder / "vcruntime140.dll"));
  EXPECT_EQ(stderr_capture.text(), "");
}

// "/" has no parent, so no executable folder can be found.
TEST_F(StartBackend, WithoutExecutableFolder) {
  settings.executable_path = "/";
  EXPECT_EQ(start().error(), "Could not find executable directory");
}

// The third value passed to write_backend_script is the script's interpreter. A missing
// interpreter makes the start fail with error 2, and only that case gets missing_runtime_hint; a
// file without execute rights gives error 13 and the plain prefix.
TEST_F(StartBackend, FailedStartsGiveTheHintOnlyForMissingFiles) {
  struct Case {
    const char* name;
    std::string interpreter;
    fs::perms perms;
    std::string expected;
  };
  for (const Case& c : std::vector<Case>{
           // A missing interpreter is what a missing runtime library is on Windows.
           {"missing_interpreter", "/nonexistent/sh", fs::perms::owner_all,
            std::string(missing_runtime_hint) + "No such file or directory (os error 2)"},
           {"not_executable", "/bin/sh", fs::perms::owner_read | fs::perms::owner_write,
            "Failed to start backend: Permission denied (os error 13)"},
       }) {
    fs::path exe = app / "Sorn.exe";
    write_backend_script(exe, "exit 0", c.interpreter);
    fs::permissions(exe, c.perms);
    EXPECT_EQ(start().error(), c.expected) << c.name;
  }
  // Failed starts send nothing to the window.
  EXPECT_TRUE(window->emitted().empty());
}

// A ready file left by an earlier run is removed before the backend starts,
// so neither its address nor its error report is taken for the new
// backend's answer. The backend here answers only after a pause, long after
// the first poll.
TEST_F(StartBackend, ALeftoverReadyFileIsRemovedBeforeTheStart) {
  // Both a URL and an error report are tried. stop_backend at the end of each pass clears the
  // stored child, so the second pass starts fresh. The 0.2 second sleep ensures that a leftover
  // which was not removed would be read first.
  for (const char* leftover : {"http://stale.test/\n", "ERROR: stale report\n"}) {
    write_file(ready_file, leftover);
    write_backend_script(app / "Sorn.exe",
                         "sleep 0.2\nprintf 'http://127.0.0.1:5001/' > \"$KAVO_READY_FILE.part\"\n"
                         "mv \"$KAVO_READY_FILE.part\" \"$KAVO_READY_FILE\"\nexec sleep 30");

    auto url = start();

    ASSERT_TRUE(url) << leftover << url.error();
    EXPECT_EQ(*url, "http://127.0.0.1:5001/");
    stop_backend();
  }
}

// A folder in place of the ready file cannot be removed as a file, which gives error 21. The
// single stderr line shows that removal happens after the program is found and before the wait is
// announced.
TEST_F(StartBackend, ALeftoverThatCannotBeRemovedFailsTheStart) {
  write_backend_script(app / "Sorn.exe", recording_backend(record));
  fs::create_directories(ready_file);

  EXPECT_EQ(start().error(), "Failed to remove leftover ready file \"" + ready_file.string() +
                                 "\": Is a directory (os error 21)");
  EXPECT_FALSE(fs::exists(record)) << "the backend was started";
  EXPECT_EQ(stderr_capture.lines(), (std::vector<std::string>{"Found bundled backend exe: \"" +
                                                               (app / "Sorn.exe").string() + "\""}));
}

// Another user's file in a shared temporary folder, which this user may not
// remove.
TEST_F(StartBackend, ALeftoverOfAnotherUserFailsTheStart) {
  // A world-writable tmp with the sticky bit lets only the owner remove root's file. Execute
  // rights on the test folder let the other user reach it.
  ASSERT_EQ(::geteuid(), 0u) << "tests run as root, to make a file of another user";
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(dir.path() / "tmp", fs::perms::all | fs::perms::sticky_bit);
  write_backend_script(app / "Sorn.exe", recording_backend(record));
  write_file(ready_file, "http://evil.test/");  // root's

  // Privileges are dropped only in a forked child, so the test process keeps root. The child's
  // result comes back as text.
  std::string text = text_from_forked_child([&]() -> std::string {
    if (!become_unprivileged_user()) return "could not give up root";
    auto url = start();
    return url ? "started at " + *url : url.error();
  });

  EXPECT_EQ(text, "Failed to remove leftover ready file \"" + ready_file.string() +
                      "\": Operation not permitted (os error 1)");
  EXPECT_FALSE(fs::exists(record)) << "the backend was started";
  EXPECT_TRUE(fs::exists(ready_file));
}

// Each case pairs a system text with its missing-file flag. A set flag always earns the hint.
// Texts naming VCRUNTIME140 or MSVCP140, or matching either of the two Chinese phrases, earn it
// without the flag, while the lower-case vcruntime case shows the name match depends on case.
TEST(StartFailureText, SystemTextsThatNameMissingComponents) {
  struct Case {
    os::StartFailure failure;
    bool hint;
  };
  for (const Case& c : std::vector<Case>{
           {{"Permission denied (os error 13)", false}, false},
           {{"No such file or directory (os error 2)", true}, true},
           {{"找不到 VCRUNTIME140.dll", false}, true},
           {{"程序无法启动", false}, true},
           {{"MSVCP140.dll is missing", false}, true},
           {{"vcruntime in lower case", false}, false},
       }) {
    std::string prefix = c.hint ? std::string(missing_runtime_hint) : "Failed to start backend: ";
    EXPECT_EQ(start_failure_text(c.failure), prefix + c.failure.text);
  }
}

}  // namespace
}  // namespace sorn::backend
