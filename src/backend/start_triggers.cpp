#include "backend/start_triggers.h"

#include <thread>

#include "backend/start_backend.h"
#include "os/diagnostics.h"
#include "os/thread.h"

namespace sorn::backend {

std::atomic<bool> backend_started{false};

namespace {

bool claim(std::atomic<bool>& started) {
  bool expected = false;
  return started.compare_exchange_strong(expected, true);
}

// Starts `backend_start_thread` with its two handles. Without a thread the
// calling listener or thread ends, and nothing starts the backend any more.
void spawn_backend_start_thread(shell::WindowHandle start, shell::WindowHandle error,
                                const SupervisorSettings& settings) {
  auto spawned = os::spawn_detached([start = std::move(start), error = std::move(error), settings] {
    backend_start_thread(start, error, settings);
  });
  if (!spawned) os::eprint_line("failed to spawn thread: " + spawned.error());
}

}  // namespace

void on_frontend_ready(const shell::WindowHandle& window, shell::EventMessage,
                       std::atomic<bool>& started, const SupervisorSettings& settings) {
  os::eprint_line("Frontend ready, starting backend...");
  if (!claim(started)) {
    os::eprint_line("Backend already started, skipping...");
    return;
  }
  spawn_backend_start_thread(window, window, settings);
}

void frontend_ready_fallback_thread(shell::WindowHandle window, std::atomic<bool>& started,
                                    const SupervisorSettings& settings) {
  std::this_thread::sleep_for(settings.fallback_delay);
  // Saves the timeout line when the page has already won; the claim decides.
  if (started.load()) return;
  os::eprint_line("Frontend ready timeout, starting backend anyway...");
  if (!claim(started)) {
    os::eprint_line("Backend already started, skipping...");
    return;
  }
  spawn_backend_start_thread(window, window, settings);
}

void backend_start_thread(shell::WindowHandle start, shell::WindowHandle error,
                          const SupervisorSettings& settings) {
  auto url = start_backend(std::move(start), settings);
  if (url) {
    os::eprint_line("Backend started successfully at: " + *url);
    return;
  }
  os::eprint_line("Failed to start backend: " + url.error());
  if (auto emitted = error.emit("backend-error", url.error()); !emitted) {
    os::eprint_line("Failed to emit error event: " + emitted.error());
  }
}

}  // namespace sorn::backend
