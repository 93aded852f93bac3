#include "main/app_main.h"

#include <optional>

#include "backend/backend_process.h"
#include "context/app_context.h"
#include "main/command_dispatcher.h"
#include "main/setup_app.h"
#include "shell/diagnostics.h"
#include "shell/fatal.h"
#include "shell/plugins/dialog.h"
#include "shell/plugins/fs.h"
#include "shell/plugins/shell.h"
#include "shell/thread.h"

namespace sorn {

shell::Builder assemble_builder() {
  shell::Builder builder;
  builder.plugin(shell::plugins::dialog_init());
  auto fs = shell::plugins::fs_init();
  if (!fs) fatal_main_thread("failed to initialise the fs plugin: " + fs.error());
  builder.plugin(std::move(*fs));
  builder.plugin(shell::plugins::shell_init());
  builder.invoke_handler(command_dispatcher);
  builder.setup([](shell::ApplicationHandle& app) { return setup_app(app); });
  builder.on_window_event(backend::stop_backend_on_close);
  return builder;
}

Result<shell::AppContext> context_thread() { return context::build_app_context(); }

void app_main(ContextThreadBody body) {
  shell::Builder builder = assemble_builder();

  std::optional<Result<shell::AppContext>> built;
  auto started = run_on_named_thread(kContextThreadName, kContextThreadStackSize,
                                     [&] { built.emplace(body()); });
  if (!started) fatal_main_thread("unable to create thread with 8MiB stack: " + started.error());
  if (!built || !*built) {
    fatal_main_thread("generated application context failed during creation: " +
                      (built ? built->error() : std::string("no context")));
  }

  auto ran = std::move(builder).run(std::move(**built));
  fatal_main_thread("error while running application: " +
                    (ran ? std::string("the event loop ended") : ran.error()));
}

}  // namespace sorn
