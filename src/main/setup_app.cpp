/*
 * Runs once as the set-up hook. It records the main thread, creates and styles the main window,
 * and starts the early user-agent thread. It registers three listeners on the window and starts
 * the backend-start fallback thread. The listeners and threads get copies of the window handle and
 * of the settings' values; the backend flag and outcome are shared through the settings' pointers,
 * which by default point at the backend's globals.
 */
#include "main/setup_app.h"

#include "main/main_window.h"
#include "main/window_appearance.h"
#include "shell/fatal.h"

namespace sorn {

Result<void> setup_app(shell::ApplicationHandle& app, const SetupSettings& settings) {
  // This must come first: start_program_thread compares the current thread with the recorded one
  // to decide whether a failed start stops the program.
  remember_main_thread();
  auto created = create_main_window(app);
  if (!created) shell::fatal_main_thread("failed to create main window: " + created.error());
  const shell::WindowHandle main_window = *created;

  // The title-bar colours and the icon are applied before any thread or listener is started.
  apply_title_bar_colors(main_window);
  reapply_window_icon(main_window);

  // On the main thread a thread that cannot start stops the program.
  start_program_thread(settings.start_thread,
                       [window = main_window, user_agent = settings.user_agent] {
                         // Each thread gets its own copy of the user-agent settings, captured by
                         // value.
                         early_user_agent_thread(window, ua_override_script, user_agent);
                       });

  // Listener ids are not kept: the listeners stay for the whole run.
  (void)main_window.listen(
      "backend-ready", [window = main_window, user_agent = settings.user_agent](
                           shell::EventMessage message) {
        on_backend_ready(window, ua_override_script, std::move(message), user_agent);
      });
  (void)main_window.listen(
      "host://url", [window = main_window, user_agent = settings.user_agent](
                        shell::EventMessage message) {
        on_url_event(window, ua_override_script, std::move(message), user_agent);
      });
  (void)main_window.listen(
      "frontend-ready", [window = main_window, started = settings.backend_started,
                         outcome = settings.start_outcome,
                         supervisor = settings.supervisor](shell::EventMessage message) {
        // The pointers are dereferenced on each event, so the listener sees the current flag and
        // outcome, not values copied at set-up.
        backend::on_frontend_ready(window, std::move(message), *started, *outcome, supervisor);
      });

  // The fallback thread shares the same flag and outcome as the "frontend-ready" listener.
  start_program_thread(settings.start_thread, [window = main_window,
                                               started = settings.backend_started,
                                               outcome = settings.start_outcome,
                                               supervisor = settings.supervisor] {
    backend::frontend_ready_fallback_thread(window, *started, *outcome, supervisor);
  });
  // Every failure above ends the program before this point, so only success is ever returned.
  return {};
}

}  // namespace sorn
