#pragma once

namespace sorn::os {

// Ends the process at once with `code`, without static destructors or exit
// handlers: detached threads and pool workers may still be running.
[[noreturn]] void exit_now(int code);

}  // namespace sorn::os
