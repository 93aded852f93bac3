#pragma once
// Thread starts. The program's threads are detached and own copies of what
// they use; the one thread that is joined has a name and a stack size.

#include <cstddef>
#include <functional>
#include <string>

#include "shell/result.h"

namespace sorn {

// Starts `body` on a new detached thread with the default stack size.
// Fails with the system error text when the thread cannot be created.
Result<void> spawn_detached(std::function<void()> body);

// Runs `body` on a new thread with the given name and stack size and waits
// for it. Fails with the system error text when the thread cannot be created.
Result<void> run_on_named_thread(const std::string& name, std::size_t stack_size,
                                 std::function<void()> body);

}  // namespace sorn
