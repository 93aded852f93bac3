#include "shell/task_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <stdexcept>

namespace sorn::shell {
namespace {

using namespace std::chrono_literals;

TEST(TaskPool, AFaultingTaskEndsAloneAndTheWorkersGoOn) {
  auto pool = TaskPool::start(1);
  ASSERT_TRUE(pool);
  pool->spawn([] { throw std::runtime_error("task broke"); });
  pool->spawn([] { throw 42; });
  std::promise<void> ran;
  auto done = ran.get_future();
  pool->spawn([&] { ran.set_value(); });
  EXPECT_EQ(done.wait_for(10s), std::future_status::ready);
}

TEST(TaskPool, TasksRunOnWorkersAtOnce) {
  auto pool = TaskPool::start(4);
  ASSERT_TRUE(pool);
  std::atomic<int> waiting{0};
  std::promise<void> all_in;
  auto gate = all_in.get_future().share();
  std::vector<std::future<void>> finished;
  for (int i = 0; i < 4; ++i) {
    auto done = std::make_shared<std::promise<void>>();
    finished.push_back(done->get_future());
    pool->spawn([&, done, gate] {
      if (++waiting == 4) all_in.set_value();
      gate.wait();  // every task waits for all four: they must run at once
      done->set_value();
    });
  }
  for (auto& f : finished) EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace sorn::shell
