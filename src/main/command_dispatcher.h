#pragma once

#include "shell/command.h"

namespace sorn {

// The program's command handler: takes the program's own page commands by
// their exact names and leaves every other name to the shell.
bool command_dispatcher(shell::CommandRequest request);

}  // namespace sorn
