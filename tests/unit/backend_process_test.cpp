// Keeping and stopping the backend, with real short-lived children.

#include "backend/backend_process.h"

#include <gtest/gtest.h>

#include "support/backend_fixtures.h"

namespace sorn::backend {
namespace {

using namespace test;

os::ChildProcess start_sleep() {
  os::Command command;
  command.program = "sleep";
  command.args = {"30"};
  return std::get<os::ChildProcess>(os::spawn(command));
}

pid_t pid_of(os::ChildProcess child) { return static_cast<pid_t>(child.id); }

// Stopping reaps the child, so it is no longer a child of this process.
bool was_stopped(os::ChildProcess child) {
  int status;
  return ::waitpid(pid_of(child), &status, WNOHANG) < 0 && errno == ECHILD;
}

class BackendProcessTest : public testing::Test {
 protected:
  void TearDown() override { stop_backend(); }
  StderrCapture stderr_capture;
};

TEST_F(BackendProcessTest, StopTerminatesAndForgetsTheStoredBackend) {
  auto child = start_sleep();
  backend_process.store(child);

  stop_backend();

  EXPECT_TRUE(was_stopped(child));
  EXPECT_FALSE(backend_process.holds_child());
  stop_backend();  // nothing stored: nothing happens
  EXPECT_EQ(stderr_capture.text(), "");
}

TEST_F(BackendProcessTest, StopOfABackendThatAlreadyEnded) {
  os::Command command;
  command.program = "true";
  auto child = std::get<os::ChildProcess>(os::spawn(command));
  backend_process.store(child);
  std::this_thread::sleep_for(50ms);

  stop_backend();

  EXPECT_TRUE(was_stopped(child));
  EXPECT_EQ(stderr_capture.text(), "");
}

TEST_F(BackendProcessTest, ALaterStoreReleasesTheEarlierBackendWithoutStoppingIt) {
  auto first = start_sleep();
  auto second = start_sleep();
  backend_process.store(first);
  backend_process.store(second);

  stop_backend();

  EXPECT_TRUE(was_stopped(second));
  EXPECT_TRUE(child_running(pid_of(first)));
  end_child(pid_of(first));
}

TEST_F(BackendProcessTest, EveryCloseRequestStopsAndNoOtherEventDoes) {
  shell::WindowHandle window(std::make_shared<RecordingWindow>());
  using Kind = shell::WindowEvent::Kind;
  auto child = start_sleep();
  backend_process.store(child);

  for (Kind kind : {Kind::Destroyed, Kind::Focused, Kind::Unfocused, Kind::Resized, Kind::Moved}) {
    stop_backend_on_close(window, shell::WindowEvent{kind});
  }
  EXPECT_TRUE(child_running(pid_of(child)));

  stop_backend_on_close(window, shell::WindowEvent{Kind::CloseRequested});
  EXPECT_TRUE(was_stopped(child));

  // A close request that did not close the window: the next one stops the next backend.
  auto next = start_sleep();
  backend_process.store(next);
  stop_backend_on_close(window, shell::WindowEvent{Kind::CloseRequested});
  EXPECT_TRUE(was_stopped(next));
  stop_backend_on_close(window, shell::WindowEvent{Kind::CloseRequested});
}

}  // namespace
}  // namespace sorn::backend
