#include "shell/fatal.h"

#include <unistd.h>

#include "shell/diagnostics.h"

namespace sorn {

void fatal_main_thread(std::string_view message) {
  eprint_line(message);
  // Detached threads may still run: end at once, without static destructors.
  _exit(101);
}

}  // namespace sorn
