// The main window as a user first meets it: titled "Sorn", 1200 x 800, and a
// close request ends the program cleanly.

#include <chrono>

#include "tests/window/harness/window_test.h"

namespace sorn::window_test {
namespace {

using namespace std::chrono_literals;

// WebKit's first start under a busy Xvfb can take several seconds.
constexpr auto window_timeout = 30s;
constexpr auto exit_timeout = 15s;

class MainWindowTest : public WindowTest {
 protected:
  ChildProcess& launch_sorn() { return launch({.program = SORN_PROGRAM}); }
};

TEST_F(MainWindowTest, OpensWindowTitledSornOf1200By800) {
  auto& sorn = launch_sorn();
  const auto window = x_server().find_window("Sorn", sorn.pid(), window_timeout);
  ASSERT_TRUE(window) << "no window titled \"Sorn\" appeared";
  const auto size = x_server().size(*window);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 1200);
  EXPECT_EQ(size->height, 800);
}

TEST_F(MainWindowTest, CloseRequestEndsProgramWithExitCodeZero) {
  auto& sorn = launch_sorn();
  const auto window = x_server().find_window("Sorn", sorn.pid(), window_timeout);
  ASSERT_TRUE(window) << "no window titled \"Sorn\" appeared";
  const auto sent = x_server().send_close_request(*window);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sorn.wait_for_exit(exit_timeout), 0);
}

}  // namespace
}  // namespace sorn::window_test
