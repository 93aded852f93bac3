#pragma once

#include "backend/supervisor_settings.h"
#include "shell/command.h"

namespace sorn {

// The program's command handler: takes the program's own page commands
// (`start_backend`, `stop_backend`, `select_file`) by their exact names and
// leaves every other name to the shell. Main thread. `start_backend` and
// `stop_backend` run to their end here; `select_file` moves to the task pool.
// Only the pages of program_command_gate.h reach them.
bool command_dispatcher(shell::CommandRequest request);

// The same with the supervisor's settings given, for tests.
bool dispatch_program_command(shell::CommandRequest request,
                              const backend::SupervisorSettings& settings);

}  // namespace sorn
