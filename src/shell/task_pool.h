#pragma once
// The shell's asynchronous task pool: a fixed set of worker threads owned by
// the running application. Workers are detached and never joined: the
// process ends with the last window, whatever they are doing.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace sorn::shell {

class TaskPool {
 public:
  // Starts `workers` threads; answers null when none could be started.
  static std::shared_ptr<TaskPool> start(std::size_t workers);

  // Queues `task` for the next free worker. Any thread. A fault that escapes
  // the task is written to the diagnostics and ends only that task.
  void spawn(std::function<void()> task);

 private:
  TaskPool() = default;
  static void worker_loop(std::shared_ptr<TaskPool> pool);

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> queue_;
};

}  // namespace sorn::shell
