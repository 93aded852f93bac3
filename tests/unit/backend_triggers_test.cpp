// The two start triggers and the start thread. Each case has a flag of its
// own, so that cases do not see each other's claims.

#include "backend/start_triggers.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "backend/backend_process.h"
#include "backend/launch.h"
#include "support/backend_fixtures.h"

namespace sorn::backend {
namespace {

using namespace test;

// These are the exact lines the triggers write to standard error. The tests compare whole captured
// lines, so any change in wording fails them.
const std::string page_line = "Frontend ready, starting backend...";
const std::string timeout_line = "Frontend ready timeout, starting backend anyway...";
const std::string skip_line = "Backend already started, skipping...";
const std::string no_dir_line = "Failed to start backend: Could not find executable directory";

// Counts the captured lines that equal `line` exactly.
size_t count(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

class Triggers : public testing::Test {
 protected:
  // Stops any backend a case started, since the backend process is held outside the fixture.
  void TearDown() override { stop_backend(); }

  // Both helpers share the fixture's started flag and outcome, so the page and the fallback race
  // for the same claim.
  void page_ready() { on_frontend_ready(window, shell::EventMessage{1, "{}"}, started, outcome, settings); }
  void fallback() { frontend_ready_fallback_thread(window, started, outcome, settings); }

  TempDir dir;
  // Fails at once: the program has no folder.
  SupervisorSettings settings = [] {
    SupervisorSettings s;
    s.executable_path = "/";
    s.fallback_delay = std::chrono::milliseconds(1);
    return s;
  }();
  std::atomic<bool> started{false};
  StartOutcome outcome;
  std::shared_ptr<RecordingWindow> recorder = std::make_shared<RecordingWindow>();
  shell::WindowHandle window{recorder};
  StderrCapture stderr_capture;
};

// This is the error event a failed start sends. Its payload is the message without the "Failed to
// start backend: " prefix that the stderr line carries.
const Emitted no_dir_error{"backend-error", "Could not find executable directory"};

// Compares event names and payloads in order. The sizes are asserted first so that the indexing
// stays in range.
void expect_emitted(const std::vector<Emitted>& emitted, const std::vector<Emitted>& expected) {
  ASSERT_EQ(emitted.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(emitted[i].event, expected[i].event) << i;
    EXPECT_EQ(emitted[i].payload, expected[i].payload) << i;
  }
}

// A page that comes back (a reload) after a failed start sees the error again.
TEST_F(Triggers, PageFirstThenTheFallbackEndsSilently) {
  page_ready();
  // The page's start runs on a thread of its own, so the test waits for its emit and its error
  // line before triggering again.
  ASSERT_TRUE(recorder->wait_for_emits(1));
  ASSERT_TRUE(stderr_capture.wait_for(no_dir_line));

  // The fallback finds the flag already claimed and ends without writing a line, which is why only
  // page and skip lines follow.
  fallback();
  page_ready();

  EXPECT_EQ(stderr_capture.lines(),
            (std::vector<std::string>{page_line, no_dir_line, page_line, skip_line}));
  expect_emitted(recorder->emitted(), {no_dir_error, no_dir_error});
}

TEST_F(Triggers, FallbackFirstThenEveryLatePageGetsTheErrorAgain) {
  // The fallback claims first and logs its timeout line. Each later page logs its own line plus a
  // skip and gets the stored error, giving three emits.
  fallback();
  ASSERT_TRUE(recorder->wait_for_emits(1));
  ASSERT_TRUE(stderr_capture.wait_for(no_dir_line));

  page_ready();
  page_ready();

  EXPECT_EQ(stderr_capture.lines(),
            (std::vector<std::string>{timeout_line, no_dir_line, page_line, skip_line, page_line,
                                      skip_line}));
  expect_emitted(recorder->emitted(), {no_dir_error, no_dir_error, no_dir_error});
  // The outcome holds the error text without the log's prefix.
  EXPECT_EQ(outcome.known()->error(), "Could not find executable directory");
}

// A backend for the start thread: it reports its URL once `go` exists.
void write_gated_backend(const fs::path& exe, const fs::path& go) {
  // The script checks for `go` every 10 ms, then writes the URL to a .part file and renames it, so
  // the reader never sees half a URL. exec sleep 30 keeps the process alive as the running
  // backend.
  write_backend_script(exe, "while [ ! -e '" + go.string() +
                                "' ]; do sleep 0.01; done\n"
                                "printf 'http://127.0.0.1:5001/' > \"$KAVO_READY_FILE.part\"\n"
                                "mv \"$KAVO_READY_FILE.part\" \"$KAVO_READY_FILE\"\nexec sleep 30");
}

// The page was too slow: its listeners came after the fallback's start was
// announced, so its `frontend-ready` is answered with the URL.
TEST_F(Triggers, FallbackFirstThenALatePageGetsTheUrlAgain) {
  // settings_for puts the program at app/sorn, so the script is written beside it as app/Sorn.exe.
  // 1000 polls of 10 ms allow about ten seconds.
  settings = settings_for(dir.path());
  settings.polls = 1000;
  write_gated_backend(dir.path() / "app" / "Sorn.exe", dir.path() / "go");
  // `go` exists before the start begins, so the backend reports at once.
  write_file(dir.path() / "go", "");

  fallback();
  ASSERT_TRUE(recorder->wait_for_emits(1));
  // Waiting for the success line ensures the outcome is known before the late page arrives.
  ASSERT_TRUE(stderr_capture.wait_for("Backend started successfully at: "));
  page_ready();

  const Emitted ready{"backend-ready", "http://127.0.0.1:5001/"};
  expect_emitted(recorder->emitted(), {ready, ready});
  auto lines = stderr_capture.lines();
  // Only the first line and the last three are fixed; the lines between them are not compared.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.front(), timeout_line);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"Backend started successfully at: http://127.0.0.1:5001/",
                                      page_line, skip_line}));
  EXPECT_EQ(outcome.known()->value(), "http://127.0.0.1:5001/");
}

// While the start still waits for the backend, the page's listeners are in
// place for its announcement: nothing is sent early, and nothing twice.
TEST_F(Triggers, PageWhileTheStartRunsGetsTheOneAnnouncement) {
  settings = settings_for(dir.path());
  settings.polls = 1000;
  // Without `go` the backend holds back its report, so the page arrives while the start is still
  // waiting.
  write_gated_backend(dir.path() / "app" / "Sorn.exe", dir.path() / "go");

  fallback();
  ASSERT_TRUE(stderr_capture.wait_for("Waiting for backend ready file at: "));
  page_ready();
  // The page finds the start claimed but its outcome unknown, so it sends nothing itself; the
  // start's single announcement reaches it later.
  EXPECT_FALSE(outcome.known());
  EXPECT_TRUE(recorder->emitted().empty());

  write_file(dir.path() / "go", "");
  ASSERT_TRUE(stderr_capture.wait_for("Backend started successfully at: "));
  expect_emitted(recorder->emitted(), {{"backend-ready", "http://127.0.0.1:5001/"}});
}

TEST_F(Triggers, FallbackWaitsItsDelay) {
  // The fallback call blocks for its delay before claiming, so at least 200 ms must pass and the
  // flag is set by the time it returns.
  settings.fallback_delay = std::chrono::milliseconds(200);
  auto begin = std::chrono::steady_clock::now();
  fallback();
  EXPECT_GE(std::chrono::steady_clock::now() - begin, settings.fallback_delay);
  EXPECT_TRUE(started);
  EXPECT_TRUE(recorder->wait_for_emits(1));
}

// The page and the fallback race; exactly one of them starts the backend.
// A page that loses to an already finished start gets its error once more.
TEST_F(Triggers, OnlyOneStartWhenBothFireTogether) {
  // With no delay, the fallback thread and the page thread reach the claim together.
  settings.fallback_delay = std::chrono::milliseconds(0);
  constexpr int rounds = 200;
  std::vector<std::shared_ptr<RecordingWindow>> recorders;
  // Each round has its own flag, outcome and recorder. They are held by pointer so that the
  // references the threads take stay valid while the vectors grow.
  std::vector<std::unique_ptr<std::atomic<bool>>> flags;
  std::vector<std::unique_ptr<StartOutcome>> outcomes;
  for (int round = 0; round < rounds; ++round) {
    recorders.push_back(std::make_shared<RecordingWindow>());
    flags.push_back(std::make_unique<std::atomic<bool>>(false));
    outcomes.push_back(std::make_unique<StartOutcome>());
    shell::WindowHandle round_window(recorders.back());
    std::atomic<bool>& flag = *flags.back();
    StartOutcome& round_outcome = *outcomes.back();
    std::thread page([&] { on_frontend_ready(round_window, {}, flag, round_outcome, settings); });
    std::thread fallback([&] {
      frontend_ready_fallback_thread(round_window, flag, round_outcome, settings);
    });
    page.join();
    fallback.join();
  }
  for (auto& round_recorder : recorders) ASSERT_TRUE(round_recorder->wait_for_emits(1));
  ASSERT_TRUE(stderr_capture.wait_for(no_dir_line));
  std::this_thread::sleep_for(100ms);  // time for a wrong second start to show

  for (auto& round_recorder : recorders) {
    auto emitted = round_recorder->emitted();
    // One emit comes from the claiming trigger, plus at most one more when the page loses to a
    // start that has already finished.
    EXPECT_LE(emitted.size(), 2u);
    for (const Emitted& e : emitted) EXPECT_EQ(e.payload, no_dir_error.payload);
  }
  auto lines = stderr_capture.lines();
  // Each of the 200 rounds failed exactly once, and each page logged its line once.
  EXPECT_EQ(count(lines, no_dir_line), static_cast<size_t>(rounds));
  EXPECT_EQ(count(lines, page_line), static_cast<size_t>(rounds));
  // Each round claims once; every other attempt that got past the read skips.
  EXPECT_EQ(count(lines, skip_line) + static_cast<size_t>(rounds),
            count(lines, page_line) + count(lines, timeout_line));
}

// One row per start outcome; `name` becomes the test's name.
struct StartCase {
  const char* name;
  std::string backend_interpreter;  // "" = no backend at all
  // Applied after the script is written, so owner_read alone leaves it without execute permission.
  fs::perms perms;
  // A non-empty text makes every emit through the recorder fail with that text.
  std::string emit_error;
  std::string expected_text;   // after the line's prefix
  std::string expected_error;  // the payload of backend-error, "" when started
};

class StartThread : public testing::TestWithParam<StartCase> {
 protected:
  void TearDown() override { stop_backend(); }
};

TEST_P(StartThread, ReportsTheOutcome) {
  const StartCase& c = GetParam();
  TempDir dir;
  SupervisorSettings settings = settings_for(dir.path());
  settings.polls = 500;
  fs::path exe = dir.path() / "app" / "Sorn.exe";
  write_backend_script(exe,
                       "printf 'http://127.0.0.1:5001/' > \"$KAVO_READY_FILE.part\"\n"
                       "mv \"$KAVO_READY_FILE.part\" \"$KAVO_READY_FILE\"\nexec sleep 30",
                       c.backend_interpreter);
  fs::permissions(exe, c.perms);
  auto recorder = std::make_shared<RecordingWindow>(c.emit_error);
  shell::WindowHandle window(recorder);
  StderrCapture stderr_capture;

  StartOutcome outcome;

  // Runs on this thread, so the announcement and the stored outcome are both done before the
  // checks below.
  backend_start_thread(window, window, outcome, settings);

  std::string text = stderr_capture.text();
  // Only the tail is compared, since the capture also holds the start's earlier lines.
  EXPECT_TRUE(text.ends_with(c.expected_text)) << text;
  // There is exactly one event even when the emit is refused, because the recorder stores it
  // before returning the error.
  ASSERT_EQ(recorder->emitted().size(), 1u);
  ASSERT_TRUE(outcome.known());
  if (c.expected_error.empty()) {
    EXPECT_EQ(recorder->emitted()[0].event, "backend-ready");
    EXPECT_EQ(outcome.known()->value(), "http://127.0.0.1:5001/");
  } else {
    EXPECT_EQ(recorder->emitted()[0].event, "backend-error");
    EXPECT_EQ(recorder->emitted()[0].payload, c.expected_error);
    EXPECT_EQ(outcome.known()->error(), c.expected_error);
  }
}

// os error 13 is EACCES, the error from spawning a script that has no execute permission.
const std::string access_denied = "Failed to start backend: Permission denied (os error 13)";
// When the script's interpreter path does not exist, the spawn fails with os error 2 (ENOENT) and
// missing_runtime_hint is put in front of it.
const std::string hint = std::string(missing_runtime_hint) + "No such file or directory (os error 2)";

INSTANTIATE_TEST_SUITE_P(
    Cases, StartThread,
    testing::Values(
        StartCase{"started", "/bin/sh", fs::perms::owner_all, "",
                  "\nBackend started successfully at: http://127.0.0.1:5001/\n", ""},
        // start_backend's own prefix follows the thread's: the line holds it twice.
        StartCase{"access_denied", "/bin/sh", fs::perms::owner_read, "",
                  "\nFailed to start backend: " + access_denied + "\n", access_denied},
        StartCase{"missing_file_hint_over_several_lines", "/nonexistent/sh",
                  fs::perms::owner_all, "", "\nFailed to start backend: " + hint + "\n", hint},
        StartCase{"error_event_refused", "/bin/sh", fs::perms::owner_read, "window is gone",
                  "\nFailed to start backend: " + access_denied +
                      "\nFailed to emit error event: window is gone\n",
                  access_denied}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorn::backend
