#include "main/command_dispatcher.h"

namespace sorn {

bool command_dispatcher(shell::CommandRequest request) {
  // The program offers no page command of its own yet.
  (void)request;
  return false;
}

}  // namespace sorn
