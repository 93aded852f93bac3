// The wait for the ready file, with real child processes and shortened polls.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "backend/backend_process.h"
#include "backend/handshake.h"
#include "support/backend_fixtures.h"

namespace sorn::backend {
namespace {

using namespace test;

class Handshake : public testing::Test {
 protected:
  void TearDown() override {
    stop_backend();
    for (pid_t pid : unstored_children) end_child(pid);
  }

  // Starts `script` under /bin/sh; the test ends it unless it is stored.
  os::ChildProcess start_child(const std::string& script, bool will_be_stored = false) {
    os::Command command;
    command.program = "/bin/sh";
    command.args = {"-c", script};
    auto child = std::get<os::ChildProcess>(os::spawn(command));
    if (!will_be_stored) unstored_children.push_back(static_cast<pid_t>(child.id));
    return child;
  }

  Result<std::string> wait(os::ChildProcess child) {
    return wait_for_ready_file(child, ready_file, shell::WindowHandle(window), settings);
  }

  // Lines written after the two that open every wait. The second names the
  // file's final path, which a link would change.
  std::vector<std::string> lines_after_start() {
    auto lines = stderr_capture.lines();
    EXPECT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.at(0), "Waiting for backend ready file at: " + quoted_ready_file());
    EXPECT_TRUE(lines.at(1).starts_with("Ready file absolute path: \"")) << lines.at(1);
    return {lines.begin() + 2, lines.end()};
  }

  std::string quoted_ready_file() { return "\"" + ready_file.string() + "\""; }

  TempDir dir;
  fs::path ready_file = dir.path() / "kavo-host-ready.txt";
  SupervisorSettings settings = [] {
    SupervisorSettings s;
    s.poll_pause = std::chrono::milliseconds(5);
    s.polls = 20;
    return s;
  }();
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
  std::vector<pid_t> unstored_children;
  StderrCapture stderr_capture;
};

struct FoundCase {
  const char* name;
  std::function<void(const fs::path&)> make_file;
  std::string result;  // the URL, or the error text
  bool ok;
  std::vector<std::string> lines;
  bool file_left;
};

void make_content(const fs::path& path, const std::string& content) { write_file(path, content); }

class HandshakeFindsFile : public Handshake, public testing::WithParamInterface<FoundCase> {};

// A file left from an earlier run is taken by the first poll, before any pause.
TEST_P(HandshakeFindsFile, AtTheFirstPoll) {
  const FoundCase& c = GetParam();
  c.make_file(ready_file);
  settings.poll_pause = std::chrono::minutes(1);
  auto child = start_child("exec sleep 30", c.ok);

  auto result = wait(child);

  ASSERT_EQ(result.ok(), c.ok) << (c.ok ? "" : result.error());
  EXPECT_EQ(c.ok ? *result : result.error(), c.result);
  EXPECT_EQ(lines_after_start(), c.lines);
  EXPECT_EQ(fs::exists(fs::symlink_status(ready_file)), c.file_left);
  EXPECT_EQ(backend_process.holds_child(), c.ok);
  if (c.ok) {
    ASSERT_EQ(window->emitted().size(), 1u);
    EXPECT_EQ(window->emitted()[0].event, "backend-ready");
    EXPECT_EQ(window->emitted()[0].payload, c.result);
  } else {
    EXPECT_TRUE(window->emitted().empty());
  }
}

const std::string found = "Ready file found! Attempting to read...";

INSTANTIATE_TEST_SUITE_P(
    Cases, HandshakeFindsFile,
    testing::Values(
        FoundCase{"url",
                  [](auto& p) { make_content(p, "Serving\r\nat http://127.0.0.1:5001/ \r\n"); },
                  "http://127.0.0.1:5001/",
                  true,
                  {found, "Backend ready file found with URL: http://127.0.0.1:5001/"},
                  false},
        FoundCase{"empty_file", [](auto& p) { make_content(p, ""); }, "", true,
                  {found, "Backend ready file found with URL: "}, false},
        FoundCase{"error_report", [](auto& p) { make_content(p, "ERROR: port in use\n"); },
                  "ERROR: port in use\n", false,
                  {found, "Backend startup failed with error: ERROR: port in use", ""}, false},
        FoundCase{"invalid_utf8", [](auto& p) { make_content(p, "\xFF\xFEh\x00"); },
                  "Failed to read ready file: stream did not contain valid UTF-8", false,
                  {found}, true},
        FoundCase{"symbolic_link",
                  [](auto& p) {
                    make_content(p.string() + ".target", "http://evil.test/");
                    fs::create_symlink(p.string() + ".target", p);
                  },
                  "Failed to read ready file: not a regular file", false, {found}, true},
        FoundCase{"fifo", [](auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                  "Failed to read ready file: not a regular file", false, {found}, true},
        FoundCase{"other_owner",
                  [](auto& p) {
                    make_content(p, "http://evil.test/");
                    ASSERT_EQ(::chown(p.c_str(), 65534, 65534), 0) << "tests run as root";
                  },
                  "Failed to read ready file: owned by another user", false, {found}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Handshake, BackendThatExitsEarlyIsReportedWithItsExitCode) {
  struct Case {
    std::string script, status;
  };
  for (const Case& c : std::vector<Case>{
           {"exit 3", "ExitStatus(ExitStatus(3))"},
           {"kill -9 $$", "ExitStatus(ExitStatus(137))"},
       }) {
    auto child = start_child(c.script, true);  // reaped by the wait
    EXPECT_EQ(wait(child).error(), "Backend process exited with status: " + c.status);
  }
  EXPECT_FALSE(backend_process.holds_child());
  EXPECT_TRUE(window->emitted().empty());
}

TEST_F(Handshake, BackendThatNeverWritesTimesOutAndKeepsRunning) {
  auto child = start_child("exec sleep 30");

  auto result = wait(child);

  EXPECT_EQ(result.error(),
            "Backend failed to start within timeout (60 seconds). Ready file not found at: " +
                quoted_ready_file());
  EXPECT_EQ(lines_after_start(),
            (std::vector<std::string>{
                "Still waiting for backend... (5 seconds)",
                "Still waiting for backend... (10 seconds)",
                "Timeout reached. Final check for ready file at: " + quoted_ready_file(),
                "Backend process is still running - it may have started but ready file wasn't "
                "created at expected path"}));
  EXPECT_EQ(stderr_capture.lines().at(1), "Ready file absolute path: " + quoted_ready_file())
      << "a missing file is named as it is";
  EXPECT_TRUE(child_running(static_cast<pid_t>(child.id)));
  EXPECT_FALSE(backend_process.holds_child());
}

TEST_F(Handshake, FileWrittenDuringTheLastPauseIsTakenEvenIfTheEmitFails) {
  window = std::make_shared<RecordingWindow>("window is gone");
  settings.polls = 1;
  settings.poll_pause = std::chrono::seconds(1);
  auto child = start_child("sleep 0.2; printf 'http://late.test/' > '" + ready_file.string() +
                               ".part' && mv '" + ready_file.string() + ".part' '" +
                               ready_file.string() + "'; exec sleep 30",
                           true);

  auto result = wait(child);

  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "http://late.test/");
  EXPECT_EQ(lines_after_start(),
            (std::vector<std::string>{
                "Timeout reached. Final check for ready file at: " + quoted_ready_file(),
                "Ready file found in final check!", "File content: http://late.test/",
                "Failed to emit event: window is gone"}));
  EXPECT_FALSE(fs::exists(ready_file));
  EXPECT_TRUE(backend_process.holds_child());
}

// With no polls at all the wait goes straight to its final check.
TEST_F(Handshake, FinalCheckTakesErrorReportsAndLooksPastUnreadableFiles) {
  settings.polls = 0;
  const std::string timeout_line = "Timeout reached. Final check for ready file at: " + quoted_ready_file();
  const std::string in_final = "Ready file found in final check!";

  write_file(ready_file, "ERROR: no books");
  EXPECT_EQ(wait(start_child("exec sleep 30")).error(), "ERROR: no books");
  EXPECT_FALSE(fs::exists(ready_file));

  write_file(ready_file, "http://x.test/");
  ASSERT_EQ(::chown(ready_file.c_str(), 65534, 65534), 0) << "tests run as root";
  EXPECT_EQ(wait(start_child("exec sleep 30")).error(),
            "Backend failed to start within timeout (60 seconds). Ready file not found at: " +
                quoted_ready_file());
  EXPECT_TRUE(fs::exists(ready_file));

  auto lines = stderr_capture.lines();
  std::vector<std::string> after_headers;
  for (const std::string& line : lines) {
    if (!line.starts_with("Waiting for") && !line.starts_with("Ready file absolute")) {
      after_headers.push_back(line);
    }
  }
  EXPECT_EQ(after_headers,
            (std::vector<std::string>{
                timeout_line, in_final, "File content: ERROR: no books",
                "Backend startup failed: ERROR: no books",
                timeout_line, in_final, "Failed to read ready file: owned by another user",
                "Backend process is still running - it may have started but ready file wasn't "
                "created at expected path"}));
  EXPECT_FALSE(backend_process.holds_child());
}

TEST_F(Handshake, FinalCheckTakesAUrl) {
  settings.polls = 0;
  write_file(ready_file, "http://x.test/");

  auto result = wait(start_child("exec sleep 30", true));

  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "http://x.test/");
  EXPECT_EQ(lines_after_start().back(), "File content: http://x.test/");
  EXPECT_EQ(window->emitted().size(), 1u);
  EXPECT_TRUE(backend_process.holds_child());
}

TEST_F(Handshake, FailedEmitInTheLoopFailsButKeepsTheBackend) {
  window = std::make_shared<RecordingWindow>("window is gone");
  write_file(ready_file, "http://x.test/");

  auto result = wait(start_child("exec sleep 30", true));

  EXPECT_EQ(result.error(), "Failed to emit event: window is gone");
  EXPECT_TRUE(backend_process.holds_child());
}

TEST_F(Handshake, ExitCheckThatFails) {
  // Not a child of this process: waitpid refuses it.
  os::ChildProcess stranger{::getpid()};
  EXPECT_EQ(wait(stranger).error(), "Error checking process status: No child processes (os error 10)");
}

TEST(FormatEmitError, PrefixesTheShellText) {
  EXPECT_EQ(format_emit_error("no window"), "Failed to emit event: no window");
}

}  // namespace
}  // namespace sorn::backend
