/*
 * Assembles the shell application and runs it. assemble_builder registers the three plug-ins, the
 * command handler, the set-up hook and the window-event listener. app_main then builds the
 * application context on a named thread with its own stack size, and hands that context and the
 * main thread to the builder's run. Every failure, and also a normal end of the event loop, goes
 * to fatal_main_thread, so app_main never returns.
 */
#include "main/app_main.h"

#include <exception>
#include <optional>

#include "backend/backend_process.h"
#include "context/app_context.h"
#include "main/command_dispatcher.h"
#include "main/setup_app.h"
#include "os/thread.h"
#include "shell/fatal.h"
#include "shell/plugins/dialog.h"
#include "shell/plugins/fs.h"
#include "shell/plugins/shell.h"

namespace sorn {

shell::Builder assemble_builder(shell::Platform& platform) {
  shell::Builder builder(platform);
  builder.plugin(shell::plugins::dialog_init());
  auto fs = shell::plugins::fs_init();
  // A failed fs plug-in stops the program here, before the shell plug-in and the hooks are added.
  if (!fs) shell::fatal_main_thread("failed to initialise the fs plugin: " + fs.error());
  builder.plugin(std::move(*fs));
  builder.plugin(shell::plugins::shell_init());
  builder.invoke_handler(command_dispatcher);
  // The hook passes no settings, so set-up runs with the program's default SetupSettings.
  builder.setup([](shell::ApplicationHandle& app) { return setup_app(app); });
  builder.on_window_event(backend::stop_backend_on_close);
  return builder;
}

Result<shell::AppContext> context_thread() { return context::build_app_context(); }

void app_main(shell::Platform& platform, ContextThreadBody body) {
  shell::Builder builder = assemble_builder(platform);

  // A fault on the context thread comes back as its result, so that exactly
  // one line reports it.
  std::optional<Result<shell::AppContext>> built;
  // The body writes `built` by reference, and `built` is read once this call has answered.
  auto started = os::run_on_named_thread(context_thread_name, context_thread_stack_size, [&] {
    try {
      built.emplace(body());
    } catch (const std::exception& fault) {
      // A thrown exception becomes an error result, so the check below reports it the same way as
      // a returned failure.
      built.emplace(make_error(fault.what()));
    }
  });
  if (!started) shell::fatal_main_thread("unable to create thread with 8MiB stack: " + started.error());
  if (!*built) shell::fatal_main_thread("generated application context failed during creation: " + built->error());

  // Both the builder and the built context are moved into run, so neither can be used afterwards.
  auto ran = std::move(builder).run(std::move(**built));
  shell::fatal_main_thread("error while running application: " +
                    (ran ? std::string("the event loop ended") : ran.error()));
}

}  // namespace sorn
