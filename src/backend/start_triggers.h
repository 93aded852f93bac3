#pragma once
// The two triggers that start the backend once per run: the page's
// `frontend-ready` event, or a fallback 3 s after set-up. Whichever claims
// `backend_started` first starts `backend_start_thread`.
//
// setup_app (src/main) registers on_frontend_ready as the main window's
// `frontend-ready` listener and starts frontend_ready_fallback_thread, each
// with a copy of the main window's handle.
//
// The `started` and `settings` parameters are for tests; the program keeps
// their defaults.

#include <atomic>

#include "backend/supervisor_settings.h"
#include "shell/events.h"
#include "shell/window_handle.h"

namespace sorn::backend {

// Set once by the first trigger, never cleared. `start_backend` itself does
// not look at it.
extern std::atomic<bool> backend_started;

// Listener for `frontend-ready`; the payload is ignored. Runs on the shell's
// task pool.
void on_frontend_ready(const shell::WindowHandle& window, shell::EventMessage message,
                       std::atomic<bool>& started = backend_started,
                       const SupervisorSettings& settings = {});

// Body of the detached fallback thread started by setup_app.
void frontend_ready_fallback_thread(shell::WindowHandle window,
                                    std::atomic<bool>& started = backend_started,
                                    const SupervisorSettings& settings = {});

// Body of the detached thread that starts the backend and reports the
// outcome: a line on standard error, and `backend-error` through `error` on
// failure.
void backend_start_thread(shell::WindowHandle start, shell::WindowHandle error,
                          const SupervisorSettings& settings = {});

}  // namespace sorn::backend
