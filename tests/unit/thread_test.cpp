#include "os/thread.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

#include "support/stderr_capture.h"

namespace sorn::os {
namespace {

using namespace std::chrono_literals;

// A thread whose body throws ends alone, with its message on standard
// error; the process, and threads started after it, go on.
TEST(ThreadStart, AFaultEndsOnlyThatThread) {
  test::StderrCapture captured;
  struct Case {
    std::function<void()> body;
    std::string line;
  } cases[] = {
      {[] { throw std::runtime_error("detached body broke"); },
       "a thread ended by a fault: detached body broke"},
      {[] { throw 42; }, "a thread ended by a fault: unknown fault"},
  };
  for (auto& c : cases) {
    ASSERT_TRUE(spawn_detached(c.body));
    EXPECT_TRUE(captured.wait_for(c.line)) << c.line;
  }
  std::promise<void> ran;
  auto done = ran.get_future();
  ASSERT_TRUE(spawn_detached([&] { ran.set_value(); }));
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready);

  auto joined = run_on_named_thread("probe-thread", 0, [] { throw std::runtime_error("broke"); });
  EXPECT_TRUE(joined);
  EXPECT_TRUE(captured.wait_for("the thread probe-thread ended by a fault: broke"));
}

}  // namespace
}  // namespace sorn::os
