// Set-up wires the desktop shell and the backend supervisor together: the
// order of its steps, and which thread and listener each start is.

#include "main/setup_app.h"

#include <gtest/gtest.h>

#include "context/app_context.h"
#include "support/fake_app.h"
#include "support/stderr_capture.h"

namespace sorn {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// This is the text the early thread writes to stderr after evaluating the override script.
const std::string early_line = "userAgentData override script injected early (pre-page-load)";

class SetupApp : public testing::Test {
 protected:
  // Every pause is cut to 1 ms and the backend program path is "/", so starting the backend fails
  // at once and each test ends quickly.
  SetupApp() {
    core->app_context.config.windows = {context::main_window_entry()};
    core->app_context.default_window_icon = shell::IconView{icon_pixels, 1, 1};
    // Threads are recorded among the window's calls and run by the test.
    const ThreadStarter record = [this](std::function<void()> body) -> Result<void> {
      core->last_window->note("start thread");
      bodies.push_back(std::move(body));
      return {};
    };
    settings.start_thread = record;
    settings.user_agent.start_thread = record;
    settings.user_agent.early_pause = 1ms;
    settings.user_agent.backend_ready_pauses = {1ms, 1ms, 1ms};
    settings.user_agent.url_change_pause = 1ms;
    // The backend start fails at once: the program has no folder.
    settings.supervisor.executable_path = "/";
    settings.supervisor.fallback_delay = 1ms;
    // started and outcome are fixture fields, so they outlive setup_app, which reports the backend
    // start through them.
    settings.backend_started = &started;
    settings.start_outcome = &outcome;
  }

  ~SetupApp() override {
    // Removes the window's listeners, when a window was created, before the fixture's other
    // members are destroyed.
    if (core->last_window) core->last_window->drop_listeners();
  }

  test::RecordingWindow& window() { return *core->last_window; }

  // Calls the listener registered for `event`.
  void fire(const std::string& event) {
    auto listener = window().listener(event);
    ASSERT_TRUE(listener) << "no listener for " << event;
    (*listener)(shell::EventMessage{1, "{}"});
  }

  // Runs the most recently started thread's body here.
  void run_last_thread() {
    ASSERT_FALSE(bodies.empty());
    // The body is moved out and popped before it runs, so any thread it starts becomes the new
    // last body.
    auto body = std::move(bodies.back());
    bodies.pop_back();
    body();
  }

  const std::vector<std::uint8_t> icon_pixels = std::vector<std::uint8_t>(4, 0x80);
  std::shared_ptr<test::FakeAppCore> core = std::make_shared<test::FakeAppCore>();
  shell::ApplicationHandle app{core};
  std::atomic<bool> started{false};
  backend::StartOutcome outcome;
  std::vector<std::function<void()>> bodies;
  SetupSettings settings;
  test::StderrCapture stderr_capture;
};

// The window's look is set first, then the early override thread starts, the three listeners are
// registered, and the fallback thread starts last. Nothing reaches stderr before any thread runs.
TEST_F(SetupApp, LooksThenEarlyThreadThenThreeListenersThenTheFallback) {
  ASSERT_TRUE(setup_app(app, settings));
  EXPECT_EQ(core->created_labels, Lines{"main"});
  EXPECT_EQ(window().calls(),
            (Lines{"set_theme light", "native_window", "set_icon", "start thread",
                   "listen backend-ready", "listen host://url", "listen frontend-ready",
                   "start thread"}));
  EXPECT_EQ(window().icons().size(), 1u);
  EXPECT_EQ(stderr_capture.text(), "");
}

TEST_F(SetupApp, TheFirstThreadIsTheEarlyOverrideAndTheSecondTheFallback) {
  ASSERT_TRUE(setup_app(app, settings));
  ASSERT_EQ(bodies.size(), 2u);
  // bodies[0] is the early override; it is taken by index because the fallback lies after it.
  auto early = std::move(bodies[0]);
  early();
  ASSERT_EQ(window().evaluated().size(), 1u);
  EXPECT_EQ(window().evaluated()[0].script, ua_override_script);
  EXPECT_EQ(stderr_capture.lines(), Lines{early_line});

  run_last_thread();
  EXPECT_TRUE(started);
  ASSERT_TRUE(window().wait_for_emits(1));
  EXPECT_EQ(window().emitted()[0].event, "backend-error");
  ASSERT_TRUE(stderr_capture.wait_for("Failed to start backend"));
  // The fallback logs its timeout line after the early line, so it is the second stderr line.
  EXPECT_EQ(stderr_capture.lines()[1], "Frontend ready timeout, starting backend anyway...");
}

TEST_F(SetupApp, EachListenerRunsItsOwnWork) {
  ASSERT_TRUE(setup_app(app, settings));
  // Calls up to here belong to set-up, so only later calls are compared, and set-up's own thread
  // bodies are discarded.
  const std::size_t after_setup = window().calls().size();
  bodies.clear();

  fire("backend-ready");
  const Lines calls = window().calls();
  EXPECT_EQ(Lines(calls.begin() + static_cast<std::ptrdiff_t>(after_setup), calls.end()),
            (Lines{"set_icon", "start thread"}));
  run_last_thread();
  // The backend-ready thread makes three evaluations, as many as backend_ready_pauses has entries.
  EXPECT_EQ(window().evaluated().size(), 3u);
  EXPECT_EQ(stderr_capture.lines(), Lines{"userAgentData override script injection completed"});

  fire("host://url");
  EXPECT_EQ(window().calls().back(), "start thread");
  run_last_thread();
  EXPECT_EQ(window().evaluated().size(), 4u);
  EXPECT_EQ(window().evaluated().back().script, ua_override_script);

  fire("frontend-ready");
  EXPECT_TRUE(started);
  ASSERT_TRUE(window().wait_for_emits(1));
  EXPECT_EQ(window().emitted()[0].event, "backend-error");
  ASSERT_TRUE(stderr_capture.wait_for("Failed to start backend"));
  EXPECT_EQ(stderr_capture.lines()[1], "Frontend ready, starting backend...");
  // The frontend-ready start records no thread of set-up's, so the failure shows only as the emit
  // and the stderr line.
  EXPECT_TRUE(bodies.empty());  // the backend's own thread is not one of set-up's
}

TEST(SetupAppDeathTest, AThreadThatCannotStartStopsTheProgram) {
  // The threadsafe style runs the statement in a freshly started copy of the test program, so its
  // exit leaves the runner going.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto core = std::make_shared<test::FakeAppCore>();
  core->app_context.config.windows = {context::main_window_entry()};
  shell::ApplicationHandle app{core};
  SetupSettings settings;
  settings.start_thread = [](std::function<void()>) -> Result<void> {
    return make_error("Resource temporarily unavailable (os error 11)");
  };
  // A thread that cannot start ends the process with code 101 and this message. The brackets are
  // escaped because the expected text is a regular expression.
  EXPECT_EXIT(setup_app(app, settings), testing::ExitedWithCode(101),
              "failed to spawn thread: Resource temporarily unavailable \\(os error 11\\)");
}

}  // namespace
}  // namespace sorn
