// Keeping and stopping the backend, with real short-lived children.

#include "backend/backend_process.h"

#include <gtest/gtest.h>

#include <fstream>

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

// The state letter of a process in /proc, '-' once it is gone.
char process_state(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return '-';
  return text.at(text.rfind(')') + 2);
}

bool ends_within(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  for (char state = process_state(pid); state != '-' && state != 'Z'; state = process_state(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// A backend that hands its work to a child of its own, whose first process
// then ends or stays: stopping the backend ends that child too.
TEST_F(BackendProcessTest, StopEndsWhatTheBackendStarted) {
  TempDir dir;
  for (const char* first_process : {"exit 0", "exec sleep 30"}) {
    fs::path pid_file = dir.path() / "grandchild.pid";
    fs::remove(pid_file);
    os::Command command;
    command.program = "/bin/sh";
    command.args = {"-c", "sleep 30 & echo $! > '" + pid_file.string() + ".part' && mv '" +
                              pid_file.string() + ".part' '" + pid_file.string() + "'\n" +
                              first_process};
    auto child = std::get<os::ChildProcess>(os::spawn(command));
    pid_t grandchild = wait_for_pid_file(pid_file);
    if (first_process == std::string("exit 0")) {
      ASSERT_TRUE(ends_within(pid_of(child), 10s)) << "the first process did not exit";
    }
    backend_process.store(child);

    stop_backend();

    EXPECT_TRUE(was_stopped(child)) << first_process;
    EXPECT_TRUE(ends_within(grandchild, 10s)) << first_process << ": the backend's child outlived it";
    ::kill(grandchild, SIGKILL);
  }
}

}  // namespace
}  // namespace sorn::backend
