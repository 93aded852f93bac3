#include "os/exit.h"

#include <unistd.h>

// _exit skips the exit hook in which LeakSanitizer checks for leaks, so a
// build with AddressSanitizer checks here, on a clean end, that everything
// the program held has been released.
#if defined(__SANITIZE_ADDRESS__)
#define SORN_LEAK_CHECK_AT_EXIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SORN_LEAK_CHECK_AT_EXIT 1
#endif
#endif

#ifdef SORN_LEAK_CHECK_AT_EXIT
#include <sanitizer/lsan_interface.h>
#endif

namespace sorn::os {

void exit_now(int code) {
#ifdef SORN_LEAK_CHECK_AT_EXIT
  // A leak found ends the process with LeakSanitizer's own exit code.
  if (code == 0) __lsan_do_leak_check();
#endif
  ::_exit(code);
}

}  // namespace sorn::os
