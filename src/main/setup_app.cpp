#include "main/setup_app.h"

#include "backend/start_triggers.h"
#include "main/main_window.h"
#include "shell/fatal.h"
#include "os/thread.h"

namespace sorn {

Result<void> setup_app(shell::ApplicationHandle& app) {
  auto created = create_main_window(app);
  if (!created) fatal_main_thread("failed to create main window: " + created.error());
  const shell::WindowHandle main_window = *created;

  // Listener ids are not kept: the listeners stay for the whole run.
  (void)main_window.listen("frontend-ready", [window = main_window](shell::EventMessage message) {
    backend::on_frontend_ready(window, std::move(message));
  });

  auto fallback = os::spawn_detached(
      [window = main_window] { backend::frontend_ready_fallback_thread(window); });
  if (!fallback) fatal_main_thread("failed to spawn thread: " + fallback.error());
  return {};
}

}  // namespace sorn
