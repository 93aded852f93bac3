/*
 * Workers share one queue guarded by one mutex; each worker holds the pool through a shared_ptr,
 * so the pool outlives every caller's pointer.
 */
#include "shell/task_pool.h"

#include "os/thread.h"

namespace sorn::shell {

std::shared_ptr<TaskPool> TaskPool::start(std::size_t workers) {
  std::shared_ptr<TaskPool> pool(new TaskPool());
  std::size_t started = 0;
  for (std::size_t i = 0; i < workers; ++i) {
    if (os::spawn_detached([pool] { worker_loop(pool); })) ++started;
  }
  // Fewer started threads than asked still return the pool.
  return started > 0 ? pool : nullptr;
}

void TaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  // Notified after the lock is released, so the woken worker need not wait for it.
  ready_.notify_one();
}

void TaskPool::worker_loop(std::shared_ptr<TaskPool> pool) {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(pool->mutex_);
      pool->ready_.wait(lock, [&] { return !pool->queue_.empty(); });
      task = std::move(pool->queue_.front());
      pool->queue_.pop_front();
    }
    // A fault in one task ends that task only; the worker goes on.
    os::run_guarded("a task", task);
  }
}

}  // namespace sorn::shell
