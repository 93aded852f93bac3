#pragma once
// The entry that the probe programs share: the shell with the program's real
// context and plug-ins, and the probe's own commands and set-up.

#include <utility>

#include "context/app_context.h"
#include "os/diagnostics.h"
#include "os/standard_streams.h"
#include "shell/builder.h"
#include "shell/fatal.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/plugins/dialog.h"
#include "shell/plugins/fs.h"
#include "shell/plugins/shell.h"

namespace sorn::window_test {

[[noreturn]] inline void run_probe_program(shell::CommandHandler commands, shell::SetupHook setup) {
  os::set_diagnostics_enabled(os::guard_standard_streams());
  auto context = context::build_app_context();
  if (!context) shell::fatal_main_thread(context.error());
  auto fs = shell::plugins::fs_init();
  if (!fs) shell::fatal_main_thread(fs.error());
  shell::gtk::GtkPlatform platform;
  shell::Builder builder(platform);
  builder.plugin(shell::plugins::dialog_init())
      .plugin(std::move(*fs))
      .plugin(shell::plugins::shell_init())
      .invoke_handler(std::move(commands))
      .setup(std::move(setup));
  auto ran = std::move(builder).run(std::move(*context));
  shell::fatal_main_thread(ran ? "the event loop ended" : ran.error());
}

}  // namespace sorn::window_test
