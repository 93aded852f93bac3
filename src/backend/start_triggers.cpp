#include "backend/start_triggers.h"

#include <thread>

#include "backend/handshake.h"
#include "backend/start_backend.h"
#include "os/diagnostics.h"
#include "os/thread.h"

namespace sorn::backend {

std::atomic<bool> backend_started{false};
StartOutcome start_outcome;

void StartOutcome::record_url(std::string url) {
  std::lock_guard lock(mutex_);
  outcome_.emplace(std::move(url));
}

void StartOutcome::record_error(std::string error) {
  std::lock_guard lock(mutex_);
  outcome_.emplace(make_error(std::move(error)));
}

std::optional<Result<std::string>> StartOutcome::known() const {
  std::lock_guard lock(mutex_);
  return outcome_;
}

namespace {

bool claim(std::atomic<bool>& started) {
  bool expected = false;
  return started.compare_exchange_strong(expected, true);
}

// Starts `backend_start_thread` with its two handles. Without a thread the
// calling listener or thread ends, and nothing starts the backend any more.
void spawn_backend_start_thread(shell::WindowHandle start, shell::WindowHandle error,
                                StartOutcome& outcome, const SupervisorSettings& settings) {
  auto spawned = os::spawn_detached(
      [start = std::move(start), error = std::move(error), &outcome, settings] {
        backend_start_thread(start, error, outcome, settings);
      });
  if (!spawned) os::eprint_line("failed to spawn thread: " + spawned.error());
}

void emit_backend_error(const shell::WindowHandle& window, const std::string& error) {
  if (auto emitted = window.emit("backend-error", error); !emitted) {
    os::eprint_line("Failed to emit error event: " + emitted.error());
  }
}

// A page that listens only now missed the announcement, if there was one
// yet: it gets the outcome again. A start still running announces itself
// to the listeners the page has already registered.
void send_known_outcome(const shell::WindowHandle& window, const StartOutcome& outcome) {
  auto known = outcome.known();
  if (!known) return;
  if (!*known) {
    emit_backend_error(window, known->error());
    return;
  }
  if (auto emitted = window.emit("backend-ready", **known); !emitted) {
    os::eprint_line(format_emit_error(emitted.error()));
  }
}

}  // namespace

void on_frontend_ready(const shell::WindowHandle& window, shell::EventMessage,
                       std::atomic<bool>& started, StartOutcome& outcome,
                       const SupervisorSettings& settings) {
  os::eprint_line("Frontend ready, starting backend...");
  if (!claim(started)) {
    os::eprint_line("Backend already started, skipping...");
    send_known_outcome(window, outcome);
    return;
  }
  spawn_backend_start_thread(window, window, outcome, settings);
}

void frontend_ready_fallback_thread(shell::WindowHandle window, std::atomic<bool>& started,
                                    StartOutcome& outcome, const SupervisorSettings& settings) {
  std::this_thread::sleep_for(settings.fallback_delay);
  // Saves the timeout line when the page has already won; the claim decides.
  if (started.load()) return;
  os::eprint_line("Frontend ready timeout, starting backend anyway...");
  if (!claim(started)) {
    os::eprint_line("Backend already started, skipping...");
    return;
  }
  spawn_backend_start_thread(window, window, outcome, settings);
}

void backend_start_thread(shell::WindowHandle start, shell::WindowHandle error,
                          StartOutcome& outcome, const SupervisorSettings& settings) {
  // Recorded before each announcement, so that a page asking after it is
  // answered; one asking in between gets the outcome twice, never none.
  auto record_url = [&outcome](const std::string& announced) { outcome.record_url(announced); };
  auto url = start_backend(std::move(start), settings, record_url);
  if (url) {
    os::eprint_line("Backend started successfully at: " + *url);
    return;
  }
  outcome.record_error(url.error());
  os::eprint_line("Failed to start backend: " + url.error());
  emit_backend_error(error, url.error());
}

}  // namespace sorn::backend
