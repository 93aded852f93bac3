#pragma once

#include <string_view>

namespace sorn::shell {

// A fatal fault on the main thread: the message on standard error, then the
// process ends with exit code 101. (On other threads a fault only ends that
// thread, listener or task: write the message and return.)
[[noreturn]] void fatal_main_thread(std::string_view message);

}  // namespace sorn::shell
