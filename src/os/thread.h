#pragma once
// Thread starts. The program's threads are detached and own copies of what
// they use; the one thread that is joined has a name and a stack size. A
// fault (an exception) that escapes a thread's body ends only that thread:
// its message goes to the diagnostics and the process goes on.

#include <cstddef>
#include <functional>
#include <string>

#include "result.h"

namespace sorn::os {

// Starts `body` on a new detached thread with the default stack size.
// Fails with the system error text when the thread cannot be created.
Result<void> spawn_detached(std::function<void()> body);

// Runs `body` on a new thread with the given name (15 bytes are kept) and
// stack size, and waits for it. Fails with the system error text when the
// thread cannot be created.
Result<void> run_on_named_thread(const std::string& name, std::size_t stack_size,
                                 std::function<void()> body);

// Runs `body`, catching any fault that escapes it and writing "<where> ended
// by a fault: <message>" to the diagnostics. Answers whether `body` returned.
bool run_guarded(std::string_view where, const std::function<void()>& body);

}  // namespace sorn::os
