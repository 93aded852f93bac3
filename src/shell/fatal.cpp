#include "shell/fatal.h"

#include "os/diagnostics.h"
#include "os/exit.h"

namespace sorn::shell {

void fatal_main_thread(std::string_view message) {
  os::eprint_line(message);
  // Detached threads may still run: end at once, without static destructors.
  os::exit_now(101);
}

}  // namespace sorn::shell
