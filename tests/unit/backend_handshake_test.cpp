// The wait for the ready file, with real child processes and shortened polls.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "backend/backend_process.h"
#include "backend/handshake.h"
#include "support/backend_fixtures.h"

namespace sorn::backend {
namespace {

using namespace test;

class Handshake : public testing::Test {
 protected:
  void TearDown() override {
    // stop_backend ends a child that a successful wait stored; every other child is ended here so
    // no test leaves a sleeping shell behind.
    stop_backend();
    for (pid_t pid : unstored_children) end_child(pid);
  }

  // Starts `script` under /bin/sh; the test ends it unless it is stored.
  os::ChildProcess start_child(const std::string& script, bool will_be_stored = false) {
    os::Command command;
    command.program = "/bin/sh";
    command.args = {"-c", script};
    // spawn answers a variant, and std::get throws if it holds anything but a child, which fails
    // the test at once.
    auto child = std::get<os::ChildProcess>(os::spawn(command));
    // A child that a successful wait will store, or that the wait reaps after it exits, is left
    // out of this list.
    if (!will_be_stored) unstored_children.push_back(static_cast<pid_t>(child.id));
    return child;
  }

  Result<std::string> wait(os::ChildProcess child) {
    // The window handle receives the backend-ready event on success; settings give the pause
    // between polls and the number of polls.
    return wait_for_ready_file(child, ready_file, shell::WindowHandle(window), settings);
  }

  // Lines written after the two that open every wait. The second names the
  // file's final path, which a link would change.
  std::vector<std::string> lines_after_start() {
    auto lines = stderr_capture.lines();
    EXPECT_GE(lines.size(), 2u);
    // The first line names the path exactly as given; only the prefix of the second is checked.
    EXPECT_EQ(lines.at(0), "Waiting for backend ready file at: " + quoted_ready_file());
    EXPECT_TRUE(lines.at(1).starts_with("Ready file absolute path: \"")) << lines.at(1);
    return {lines.begin() + 2, lines.end()};
  }

  std::string quoted_ready_file() { return "\"" + ready_file.string() + "\""; }

  TempDir dir;
  fs::path ready_file = dir.path() / "kavo-host-ready.txt";
  SupervisorSettings settings = [] {
    SupervisorSettings s;
    // Short pauses keep tests fast: 20 polls of 5 ms reach the final check after about 100 ms.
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

// A file that is there when the wait begins is taken by the first poll,
// before any pause. (start_backend removes a file left by an earlier run
// before it starts the backend, so only the new backend's file counts.)
TEST_P(HandshakeFindsFile, AtTheFirstPoll) {
  const FoundCase& c = GetParam();
  c.make_file(ready_file);
  // A one-minute pause means a miss at the first poll would hold the test for at least a minute,
  // so a quick pass shows the first poll took the file.
  settings.poll_pause = std::chrono::minutes(1);
  // Only a successful wait stores the child; otherwise the fixture ends it.
  auto child = start_child("exec sleep 30", c.ok);

  auto result = wait(child);

  ASSERT_EQ(result.ok(), c.ok) << (c.ok ? "" : result.error());
  EXPECT_EQ(c.ok ? *result : result.error(), c.result);
  EXPECT_EQ(lines_after_start(), c.lines);
  // symlink_status does not follow a link, so a link left in place counts as the file being left
  // even if its target is gone.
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
const std::string not_web_url = "Backend reported an address that is not an http or https URL: ";

// A URL is picked out of surrounding text, with the surrounding whitespace trimmed. A 65,536-byte
// file (14 bytes of URL plus 65,522 spaces) is read, but one byte more is refused unread. Content
// that reads but holds no http or https URL with a host is refused and removed. An ERROR: report
// is also removed and returned verbatim; its trailing newline leaves an empty last log line. Files
// too large, not UTF-8, a link, a FIFO or another user's are never read and stay in place.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandshakeFindsFile,
    testing::Values(
        FoundCase{"url",
                  [](auto& p) { make_content(p, "Serving\r\nat http://127.0.0.1:5001/ \r\n"); },
                  "http://127.0.0.1:5001/",
                  true,
                  {found, "Backend ready file found with URL: http://127.0.0.1:5001/"},
                  false},
        FoundCase{"exactly_64_kib",
                  [](auto& p) { make_content(p, "http://x.test/" + std::string(65536 - 14, ' ')); },
                  "http://x.test/",
                  true,
                  {found, "Backend ready file found with URL: http://x.test/"},
                  false},
        FoundCase{"just_over_64_kib",
                  [](auto& p) { make_content(p, "http://x.test/" + std::string(65537 - 14, ' ')); },
                  "Failed to read ready file: larger than 64 KiB", false, {found}, true},
        // Not a web address: refused, and the file goes as after any answer.
        FoundCase{"empty_file", [](auto& p) { make_content(p, ""); },
                  not_web_url + "\"\"", false, {found}, false},
        FoundCase{"javascript_url", [](auto& p) { make_content(p, "javascript:alert(1)\n"); },
                  not_web_url + "\"javascript:alert(1)\"", false, {found}, false},
        FoundCase{"no_url_at_all", [](auto& p) { make_content(p, "hello world"); },
                  not_web_url + "\"hello world\"", false, {found}, false},
        FoundCase{"file_url", [](auto& p) { make_content(p, "file:///etc/passwd"); },
                  not_web_url + "\"file:///etc/passwd\"", false, {found}, false},
        FoundCase{"http_without_host", [](auto& p) { make_content(p, "ready at http://\n"); },
                  not_web_url + "\"http://\"", false, {found}, false},
        FoundCase{"error_report", [](auto& p) { make_content(p, "ERROR: port in use\n"); },
                  "ERROR: port in use\n", false,
                  {found, "Backend startup failed with error: ERROR: port in use", ""}, false},
        FoundCase{"invalid_utf8", [](auto& p) { make_content(p, "\xFF\xFEh\x00"); },
                  "Failed to read ready file: stream did not contain valid UTF-8", false,
                  {found}, true},
        FoundCase{"symbolic_link",
                  [](auto& p) {
                    make_content(p.string() + ".target", "http://evil.test/");
                    // The link points at a file holding a web URL, so taking it would mean
                    // following the link.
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
  // exit 3 ends normally with status 3. kill -9 $$ kills the shell itself, which the expected text
  // reports as 137, that is 128 plus signal 9.
  for (const Case& c : std::vector<Case>{
           {"exit 3", "ExitStatus(ExitStatus(3))"},
           {"kill -9 $$", "ExitStatus(ExitStatus(137))"},
       }) {
    auto child = start_child(c.script, true);  // reaped by the wait
    EXPECT_EQ(wait(child).error(), "Backend process exited with status: " + c.status);
  }
  // A backend that exited is neither stored nor announced to the window.
  EXPECT_FALSE(backend_process.holds_child());
  EXPECT_TRUE(window->emitted().empty());
}

// Two waits at the same time share the one ready file (a page's start while
// the automatic one waits): exactly one takes it, and the other goes on
// waiting for its own backend, however close together the two look. The
// polls have no pause, so that in many rounds the two often look at the
// very same moment.
TEST_F(Handshake, OfTwoWaitsOnTheSameFileOnlyOneTakesIt) {
  // With no pause between polls, the two waits often look at the file at nearly the same moment.
  settings.poll_pause = std::chrono::milliseconds(0);
  settings.polls = std::numeric_limits<int>::max();  // each wait ends at the latest with its backend
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<Result<std::string>> results(2, make_error("not run"));
    std::vector<pid_t> backends;
    // Each thread bumps polling just before it calls wait, and the main thread spins until both
    // have, so the file does not appear before both threads are about to poll.
    std::atomic<int> polling{0};
    std::vector<std::thread> waits;
    for (int i = 0; i < 2; ++i) {
      // Reaped by its wait, or stored and then stopped below.
      auto child = start_child("exec sleep 30", true);
      backends.push_back(static_cast<pid_t>(child.id));
      waits.emplace_back([&, i, child] {
        ++polling;
        results[i] = wait(child);
      });
    }
    while (polling < 2) std::this_thread::yield();
    // Written under another name and renamed, so the file appears whole in one step and no wait
    // can read it half written.
    write_file(dir.path() / "partial", "http://127.0.0.1:5001/");
    fs::rename(dir.path() / "partial", ready_file);
    // Once the file is taken, the backends end: the wait that did not take
    // it ends with its backend.
    for (int i = 0; i < 2000 && fs::exists(ready_file); ++i) std::this_thread::sleep_for(5ms);
    // Killing both backends ends the losing wait through its backend's exit; the winner's stored
    // child dies too, and stop_backend runs before the next round.
    for (pid_t backend : backends) ::kill(backend, SIGKILL);
    for (auto& wait : waits) wait.join();
    stop_backend();

    int taken = 0;
    for (const auto& result : results) {
      if (result) {
        ++taken;
        EXPECT_EQ(*result, "http://127.0.0.1:5001/");
      } else {
        // The losing wait sees its backend killed by signal 9, reported as 137.
        EXPECT_EQ(result.error(), "Backend process exited with status: ExitStatus(ExitStatus(137))");
      }
    }
    EXPECT_EQ(taken, 1) << "the file was taken by " << taken << " waits";
    // One failed round is enough; the remaining rounds would only repeat its messages.
    if (HasFailure()) break;
  }
}

TEST(WaitedSeconds, CountsWholeSecondsOfThePauses) {
  using std::chrono::milliseconds;
  // Whole seconds of polls × pause, rounded down: 10 × 500 ms = 5 s, 10 × 100 ms = 1 s, and 10 × 5
  // ms = 50 ms gives 0.
  EXPECT_EQ(waited_seconds(10, milliseconds(500)), 5);
  EXPECT_EQ(waited_seconds(120, milliseconds(500)), 60);
  EXPECT_EQ(waited_seconds(10, milliseconds(100)), 1);
  EXPECT_EQ(waited_seconds(10, milliseconds(5)), 0);
  EXPECT_EQ(waited_seconds(0, milliseconds(500)), 0);
}

TEST_F(Handshake, BackendThatNeverWritesTimesOutAndKeepsRunning) {
  // Pauses long enough that the progress lines name whole seconds.
  settings.poll_pause = std::chrono::milliseconds(100);
  // Not stored: a backend that times out stays running, and the fixture ends it afterwards.
  auto child = start_child("exec sleep 30");

  auto result = wait(child);

  // 20 polls × 100 ms = 2 s, the figure named in the time-out error.
  EXPECT_EQ(result.error(),
            "Backend failed to start within timeout (2 seconds). Ready file not found at: " +
                quoted_ready_file());
  EXPECT_EQ(lines_after_start(),
            (std::vector<std::string>{
                "Still waiting for backend... (1 seconds)",
                "Still waiting for backend... (2 seconds)",
                "Timeout reached. Final check for ready file at: " + quoted_ready_file(),
                "Backend process is still running - it may have started but ready file wasn't "
                "created at expected path"}));
  EXPECT_EQ(stderr_capture.lines().at(1), "Ready file absolute path: " + quoted_ready_file())
      << "a missing file is named as it is";
  // The wait gives up on the file but leaves the backend alive and does not store it.
  EXPECT_TRUE(child_running(static_cast<pid_t>(child.id)));
  EXPECT_FALSE(backend_process.holds_child());
}

TEST_F(Handshake, FileWrittenDuringTheLastPauseIsTakenEvenIfTheEmitFails) {
  window = std::make_shared<RecordingWindow>("window is gone");
  // One poll, then a one-second pause. The child writes its file about 0.2 s in, during that
  // pause, so only the final check can find it.
  settings.polls = 1;
  settings.poll_pause = std::chrono::seconds(1);
  // The content goes to a .part file and is moved into place, so the ready file appears complete.
  auto child = start_child("sleep 0.2; printf 'http://late.test/' > '" + ready_file.string() +
                               ".part' && mv '" + ready_file.string() + ".part' '" +
                               ready_file.string() + "'; exec sleep 30",
                           true);

  auto result = wait(child);

  // A failed emit after the final check is logged but does not fail the wait, unlike the same
  // failure in the polling loop.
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
  // With no polls, the time-out text names 0 seconds.
  settings.polls = 0;
  const std::string timeout_line = "Timeout reached. Final check for ready file at: " + quoted_ready_file();
  const std::string in_final = "Ready file found in final check!";

  write_file(ready_file, "ERROR: no books");
  // An ERROR: report found in the final check is returned as the error, and the file is removed.
  EXPECT_EQ(wait(start_child("exec sleep 30")).error(), "ERROR: no books");
  EXPECT_FALSE(fs::exists(ready_file));

  write_file(ready_file, "http://x.test/");
  // Another user's file cannot be read, so the final check falls back to the backend's state. The
  // backend is alive, so the wait times out and the file stays.
  ASSERT_EQ(::chown(ready_file.c_str(), 65534, 65534), 0) << "tests run as root";
  EXPECT_EQ(wait(start_child("exec sleep 30")).error(),
            "Backend failed to start within timeout (0 seconds). Ready file not found at: " +
                quoted_ready_file());
  EXPECT_TRUE(fs::exists(ready_file));

  auto lines = stderr_capture.lines();
  std::vector<std::string> after_headers;
  // Both waits wrote their own two opening lines; dropping them leaves the two final checks one
  // after the other.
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
  // Neither wait stored its backend, the first because it got an error report and the second
  // because it timed out.
  EXPECT_FALSE(backend_process.holds_child());
}

// Stands for the time-out text, which names the test's own ready file.
const std::string timed_out = "<timed out>";

struct FinalCase {
  const char* name;
  std::string content;
  std::string result;  // the URL, or the error text
  bool ok;
  std::vector<std::string> lines;  // after the final check's first two
  bool file_left;
};

class FinalCheck : public Handshake, public testing::WithParamInterface<FinalCase> {};

// With no polls at all the wait goes straight to its final check.
TEST_P(FinalCheck, JudgesTheFileAsTheLoopDoes) {
  const FinalCase& c = GetParam();
  settings.polls = 0;
  write_file(ready_file, c.content);

  // The child is stored only when the final check takes a URL; otherwise the fixture ends it.
  auto result = wait(start_child("exec sleep 30", c.ok));

  ASSERT_EQ(result.ok(), c.ok) << (c.ok ? "" : result.error());
  std::string expected_result =
      c.result == timed_out ? "Backend failed to start within timeout (0 seconds). Ready file "
                              "not found at: " + quoted_ready_file()
                            : c.result;
  EXPECT_EQ(c.ok ? *result : result.error(), expected_result);
  // Every case opens with the same two final-check lines, so each case lists only what follows
  // them.
  std::vector<std::string> expected{
      "Timeout reached. Final check for ready file at: " + quoted_ready_file(),
      "Ready file found in final check!"};
  expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  EXPECT_EQ(lines_after_start(), expected);
  EXPECT_EQ(fs::exists(ready_file), c.file_left);
  EXPECT_EQ(backend_process.holds_child(), c.ok);
  EXPECT_EQ(window->emitted().size(), c.ok ? 1u : 0u);
}

const std::string still_running =
    "Backend process is still running - it may have started but ready file wasn't created at "
    "expected path";

// The final check logs the whole content before judging it. A file too large to read leaves the
// outcome to the backend's state, which is still running, so the wait times out and the file
// stays. A read file without a web URL is refused and removed.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinalCheck,
    testing::Values(
        FinalCase{"exactly_64_kib", "http://x.test/" + std::string(65536 - 14, ' '),
                  "http://x.test/", true,
                  {"File content: http://x.test/" + std::string(65536 - 14, ' ')}, false},
        // Unreadable: the final exit check decides, and the file stays.
        FinalCase{"just_over_64_kib", "http://x.test/" + std::string(65537 - 14, ' '),
                  timed_out, false,
                  {"Failed to read ready file: larger than 64 KiB", still_running}, true},
        FinalCase{"javascript_url", "javascript:alert(1)",
                  not_web_url + "\"javascript:alert(1)\"", false,
                  {"File content: javascript:alert(1)"}, false},
        FinalCase{"no_url_at_all", "hello world", not_web_url + "\"hello world\"", false,
                  {"File content: hello world"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Handshake, FinalCheckTakesAUrl) {
  settings.polls = 0;
  write_file(ready_file, "http://x.test/");

  // Stored, because the URL is taken.
  auto result = wait(start_child("exec sleep 30", true));

  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "http://x.test/");
  // Only the last log line is checked; the lines before it follow the final-check path already
  // covered above.
  EXPECT_EQ(lines_after_start().back(), "File content: http://x.test/");
  EXPECT_EQ(window->emitted().size(), 1u);
  EXPECT_TRUE(backend_process.holds_child());
}

TEST_F(Handshake, FailedEmitInTheLoopFailsButKeepsTheBackend) {
  window = std::make_shared<RecordingWindow>("window is gone");
  write_file(ready_file, "http://x.test/");

  // With polls left, the file is taken by the first poll, and the failed emit there fails the
  // wait; the backend is stored all the same.
  auto result = wait(start_child("exec sleep 30", true));

  EXPECT_EQ(result.error(), "Failed to emit event: window is gone");
  EXPECT_TRUE(backend_process.holds_child());
}

TEST_F(Handshake, ExitCheckThatFails) {
  // Not a child of this process: waitpid refuses it.
  os::ChildProcess stranger{::getpid()};
  // The system's message and error number follow the wait's own prefix.
  EXPECT_EQ(wait(stranger).error(), "Error checking process status: No child processes (os error 10)");
}

TEST(FormatEmitError, PrefixesTheShellText) {
  EXPECT_EQ(format_emit_error("no window"), "Failed to emit event: no window");
}

}  // namespace
}  // namespace sorn::backend
