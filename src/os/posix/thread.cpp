/*
 * Starts POSIX threads that run a body under run_guarded. A heap ThreadStart carries the body and
 * name into thread_main, which takes ownership of it. create_thread gives up its hold only after
 * pthread_create succeeds, so on failure its unique_ptr frees the record. Detached and joined
 * starts both go through create_thread.
 */
#include "os/thread.h"

#include <pthread.h>

#include <memory>

#include "os/error.h"

namespace sorn::os {
namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
};

void* thread_main(void* arg) {
  // Owning the record here frees it when the body returns or faults.
  std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(arg));
  if (!start->name.empty()) {
    // The kernel keeps at most 15 bytes of a thread's name.
    ::pthread_setname_np(::pthread_self(), start->name.substr(0, 15).c_str());
  }
  // The label begins the fault message, naming the thread when it has a name.
  run_guarded(start->name.empty() ? "a thread" : "the thread " + start->name, start->body);
  return nullptr;
}

// Creates the thread; on success the thread owns `start`.
Result<pthread_t> create_thread(std::unique_ptr<ThreadStart> start, std::size_t stack_size) {
  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  // A stack size of 0 keeps the system default.
  if (stack_size != 0) {
    if (int err = ::pthread_attr_setstacksize(&attr, stack_size); err != 0) {
      ::pthread_attr_destroy(&attr);
      return make_error(error_text(err));
    }
  }
  pthread_t thread;
  int err = ::pthread_create(&thread, &attr, thread_main, start.get());
  ::pthread_attr_destroy(&attr);
  if (err != 0) return make_error(error_text(err));
  // From here thread_main deletes the record, so it must not be freed twice.
  start.release();
  return thread;
}

}  // namespace

Result<void> spawn_detached(std::function<void()> body) {
  auto thread = create_thread(std::make_unique<ThreadStart>(ThreadStart{std::move(body), {}}), 0);
  if (!thread) return make_error(thread.error());
  ::pthread_detach(*thread);
  return {};
}

Result<void> run_on_named_thread(const std::string& name, std::size_t stack_size,
                                 std::function<void()> body) {
  auto thread =
      create_thread(std::make_unique<ThreadStart>(ThreadStart{std::move(body), name}), stack_size);
  if (!thread) return make_error(thread.error());
  ::pthread_join(*thread, nullptr);
  return {};
}

}  // namespace sorn::os
