#pragma once
// The two triggers that start the backend once per run: the page's
// `frontend-ready` event, or a fallback 3 s after set-up. Whichever claims
// `backend_started` first starts `backend_start_thread`, which records the
// start's outcome in `start_outcome`; a `frontend-ready` that comes after
// the outcome is known gets it sent again.
//
// setup_app (src/main) registers on_frontend_ready as the main window's
// `frontend-ready` listener and starts frontend_ready_fallback_thread, each
// with a copy of the main window's handle.
//
// The `started`, `outcome` and `settings` parameters are for tests; the
// program keeps their defaults.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "backend/supervisor_settings.h"
#include "result.h"
#include "shell/events.h"
#include "shell/window_handle.h"

namespace sorn::backend {

// Set once by the first trigger, by compare-and-exchange, never cleared.
// `start_backend` itself does not look at it.
extern std::atomic<bool> backend_started;

// What the triggers' start came to: the URL announced with `backend-ready`,
// or the error text sent with `backend-error`; nothing while it runs. A page
// that registers its listeners after the announcement asks again with
// `frontend-ready` and is answered from here.
//
// Its mutex is the `start_outcome` lock, the program's second lock beside
// `backend_process`: held only to copy the outcome in or out, never across
// an emission or a wait. Callable from any thread.
class StartOutcome {
 public:
  void record_url(std::string url);
  void record_error(std::string error);
  std::optional<Result<std::string>> known() const;

 private:
  mutable std::mutex mutex_;
  std::optional<Result<std::string>> outcome_;
};

extern StartOutcome start_outcome;

// Listener for `frontend-ready`; the payload is ignored. When the backend
// was already started and its outcome is known, sends that outcome again
// through `window`. Runs on the shell's task pool.
void on_frontend_ready(const shell::WindowHandle& window, shell::EventMessage message,
                       std::atomic<bool>& started = backend_started,
                       StartOutcome& outcome = start_outcome,
                       const SupervisorSettings& settings = {});

// Body of the detached fallback thread started by setup_app.
void frontend_ready_fallback_thread(shell::WindowHandle window,
                                    std::atomic<bool>& started = backend_started,
                                    StartOutcome& outcome = start_outcome,
                                    const SupervisorSettings& settings = {});

// Body of the detached thread that starts the backend and reports the
// outcome: recorded in `outcome`, a line on standard error, and
// `backend-error` through `error` on failure.
void backend_start_thread(shell::WindowHandle start, shell::WindowHandle error,
                          StartOutcome& outcome = start_outcome,
                          const SupervisorSettings& settings = {});

}  // namespace sorn::backend
