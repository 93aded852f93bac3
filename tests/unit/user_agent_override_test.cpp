// The threads and listeners that have the override script evaluated: their
// pauses, their lines on standard error, the icon after each backend-ready
// attempt, and what a thread that cannot start does.

#include "main/user_agent_override.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "support/fake_app.h"
#include "support/stderr_capture.h"

namespace sorn {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

const std::string early_line = "userAgentData override script injected early (pre-page-load)";
const std::string completed_line = "userAgentData override script injection completed";
const std::string gone = "the window `main` is closed";

std::size_t count(const Lines& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// A window that knows an application with a one-pixel default icon.
class UserAgentOverride : public testing::Test {
 protected:
  UserAgentOverride() {
    app->app_context.default_window_icon = shell::IconView{icon_pixels, 1, 1};
    settings.early_pause = 30ms;
    settings.backend_ready_pauses = {20ms, 40ms, 60ms};
    settings.url_change_pause = 30ms;
    // Thread starts show among the window's calls; the threads are real.
    settings.start_thread = [recorder = recorder](std::function<void()> body) {
      recorder->note("start thread");
      return os::spawn_detached(std::move(body));
    };
  }

  // Every script the window was asked to evaluate is the override script.
  void expect_only_the_script_evaluated() {
    for (const auto& evaluated : recorder->evaluated()) {
      EXPECT_EQ(evaluated.script, ua_override_script);
    }
  }

  const std::vector<std::uint8_t> icon_pixels = std::vector<std::uint8_t>(4, 0x80);
  std::shared_ptr<test::FakeAppCore> app = std::make_shared<test::FakeAppCore>();
  std::shared_ptr<test::RecordingWindow> recorder =
      std::make_shared<test::RecordingWindow>("", "main", app);
  shell::WindowHandle window{recorder};
  UserAgentSettings settings;
  test::StderrCapture stderr_capture;
};

TEST(UserAgentSettings, DefaultsAreTheProgramsPauses) {
  const UserAgentSettings defaults;
  EXPECT_EQ(defaults.early_pause, 50ms);
  EXPECT_EQ(defaults.backend_ready_pauses,
            (std::array<std::chrono::milliseconds, 3>{100ms, 300ms, 500ms}));
  EXPECT_EQ(defaults.url_change_pause, 50ms);
  EXPECT_TRUE(defaults.start_thread);
}

TEST(UserAgentScript, IsTheEmbeddedOverride) {
  EXPECT_NE(ua_override_script.find("'[UserAgentData Override] Successfully overridden'"),
            std::string_view::npos);
  EXPECT_NE(ua_override_script.find("uaFullVersion: '143.0.0.0'"), std::string_view::npos);
}

struct OutcomeCase {
  const char* name;
  std::string eval_error;
  Lines lines;
};

class EarlyThread : public UserAgentOverride, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(EarlyThread, EvaluatesOnceAfterItsPauseAndReportsTheOutcome) {
  recorder->answers.eval_error = GetParam().eval_error;
  const auto begin = std::chrono::steady_clock::now();
  early_user_agent_thread(window, ua_override_script, settings);

  EXPECT_EQ(recorder->calls(), Lines{"eval"});
  expect_only_the_script_evaluated();
  EXPECT_GE(recorder->evaluated()[0].at - begin, settings.early_pause);
  EXPECT_EQ(stderr_capture.lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, EarlyThread,
    testing::Values(OutcomeCase{"delivered", "", {early_line}},
                    OutcomeCase{"refused", gone,
                                {"Warning: Failed to inject userAgentData script early: " + gone}}),
    [](const auto& info) { return std::string(info.param.name); });

class BackendReadyThread : public UserAgentOverride,
                           public testing::WithParamInterface<OutcomeCase> {};

TEST_P(BackendReadyThread, ThreeAttemptsAfterTheirPausesEachFollowedByTheIcon) {
  recorder->answers.eval_error = GetParam().eval_error;
  const auto begin = std::chrono::steady_clock::now();
  backend_ready_user_agent_thread(window, ua_override_script, settings);

  EXPECT_EQ(recorder->calls(),
            (Lines{"eval", "set_icon", "eval", "set_icon", "eval", "set_icon"}));
  expect_only_the_script_evaluated();
  const auto evaluated = recorder->evaluated();
  ASSERT_EQ(evaluated.size(), 3u);
  // The pauses follow one another.
  EXPECT_GE(evaluated[0].at - begin, settings.backend_ready_pauses[0]);
  EXPECT_GE(evaluated[1].at - evaluated[0].at, settings.backend_ready_pauses[1]);
  EXPECT_GE(evaluated[2].at - evaluated[1].at, settings.backend_ready_pauses[2]);
  EXPECT_EQ(stderr_capture.lines(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, BackendReadyThread,
    testing::Values(OutcomeCase{"delivered", "", {completed_line}},
                    OutcomeCase{"refused",
                                gone,
                                {"Warning: Failed to inject userAgentData script at 20ms: " + gone,
                                 "Warning: Failed to inject userAgentData script at 40ms: " + gone,
                                 "Warning: Failed to inject userAgentData script at 60ms: " + gone,
                                 completed_line}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserAgentOverride, BackendReadySetsTheIconBeforeStartingItsThread) {
  recorder->answers.eval_error = gone;
  on_backend_ready(window, ua_override_script, shell::EventMessage{1, "\"http://127.0.0.1:5001/\""},
                   settings);
  ASSERT_TRUE(stderr_capture.wait_for(completed_line));

  EXPECT_EQ(recorder->calls(), (Lines{"set_icon", "start thread", "eval", "set_icon", "eval",
                                      "set_icon", "eval", "set_icon"}));
  expect_only_the_script_evaluated();
}

TEST_F(UserAgentOverride, TwoBackendReadyEventsRunTwoThreadsToTheirEnd) {
  recorder->answers.eval_error = gone;
  on_backend_ready(window, ua_override_script, {}, settings);
  on_backend_ready(window, ua_override_script, {}, settings);
  // Each thread's completion line is its last word.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (count(stderr_capture.lines(), completed_line) < 2 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }

  const Lines lines = stderr_capture.lines();
  EXPECT_EQ(count(lines, completed_line), 2u);
  for (const char* pause : {"20ms", "40ms", "60ms"}) {
    EXPECT_EQ(count(lines, "Warning: Failed to inject userAgentData script at " +
                               std::string(pause) + ": " + gone),
              2u);
  }
  const Lines calls = recorder->calls();
  EXPECT_EQ(count(calls, "start thread"), 2u);
  EXPECT_EQ(count(calls, "eval"), 6u);
  EXPECT_EQ(count(calls, "set_icon"), 8u);
}

TEST_F(UserAgentOverride, UrlChangeThreadEvaluatesOnceAndSaysNothing) {
  for (const std::string& error : {std::string(), gone}) {
    auto silent = std::make_shared<test::RecordingWindow>("", "main", app);
    silent->answers.eval_error = error;
    const auto begin = std::chrono::steady_clock::now();
    url_change_user_agent_thread(shell::WindowHandle(silent), ua_override_script, settings);
    EXPECT_EQ(silent->calls(), Lines{"eval"});
    EXPECT_EQ(silent->evaluated()[0].script, ua_override_script);
    EXPECT_GE(silent->evaluated()[0].at - begin, settings.url_change_pause);
  }
  EXPECT_EQ(stderr_capture.text(), "");
}

TEST_F(UserAgentOverride, UrlEventStartsTheUrlChangeThread) {
  on_url_event(window, ua_override_script, shell::EventMessage{1, "{\"anything\": 1}"}, settings);
  ASSERT_TRUE(recorder->wait_for_calls(2));
  EXPECT_EQ(recorder->calls(), (Lines{"start thread", "eval"}));
  expect_only_the_script_evaluated();
}

ThreadStarter failing_starter() {
  return [](std::function<void()>) -> Result<void> {
    return make_error("Resource temporarily unavailable (os error 11)");
  };
}

const std::string spawn_failed =
    "failed to spawn thread: Resource temporarily unavailable (os error 11)";
const std::string spawn_failed_pattern =
    "failed to spawn thread: Resource temporarily unavailable \\(os error 11\\)";

// Off the main thread a listener whose thread cannot start only ends.
TEST_F(UserAgentOverride, AThreadThatCannotStartEndsOnlyTheListenerOffTheMainThread) {
  settings.start_thread = failing_starter();
  remember_main_thread();
  std::thread emitter([&] {
    on_backend_ready(window, ua_override_script, {}, settings);
    on_url_event(window, ua_override_script, {}, settings);
  });
  emitter.join();
  EXPECT_EQ(stderr_capture.lines(), (Lines{spawn_failed, spawn_failed}));
  EXPECT_EQ(recorder->calls(), Lines{"set_icon"});
}

// "backend-ready" comes on the main thread when a page's start_backend
// command emits it; there a thread that cannot start stops the program.
TEST(UserAgentOverrideDeathTest, AThreadThatCannotStartStopsTheProgramOnTheMainThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  UserAgentSettings settings;
  settings.start_thread = failing_starter();
  const shell::WindowHandle window(
      std::make_shared<test::RecordingWindow>("", "main", std::make_shared<test::FakeAppCore>()));
  EXPECT_EXIT(
      {
        remember_main_thread();
        on_backend_ready(window, ua_override_script, {}, settings);
      },
      testing::ExitedWithCode(101), spawn_failed_pattern);
  EXPECT_EXIT(
      {
        remember_main_thread();
        on_url_event(window, ua_override_script, {}, settings);
      },
      testing::ExitedWithCode(101), spawn_failed_pattern);
}

}  // namespace
}  // namespace sorn
