#pragma once
// Starting the program's detached threads, and what a thread that cannot be
// started means: a fatal fault, which stops the program on the main thread
// and ends only the caller's work anywhere else.

#include <functional>

#include "result.h"
#include "os/thread.h"

namespace sorn {

// Starts a detached thread running the body, or answers the system's error.
// The program uses os::spawn_detached; tests pass one that records or fails.
using ThreadStarter = std::function<Result<void>(std::function<void()>)>;

// Notes the calling thread as the main thread; set-up calls it first.
void remember_main_thread();

// Starts `body` with `start`. When that fails, writes "failed to spawn
// thread: " and the error; on the main thread the program then stops,
// elsewhere the answer is false and the caller ends its work.
bool start_program_thread(const ThreadStarter& start, std::function<void()> body);

}  // namespace sorn
