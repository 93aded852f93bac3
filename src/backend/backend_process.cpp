#include "backend/backend_process.h"

namespace sorn::backend {

BackendProcess backend_process;

void BackendProcess::store(os::ChildProcess child) {
  std::lock_guard lock(mutex_);
  child_ = child;
}

void BackendProcess::stop() {
  std::lock_guard lock(mutex_);
  std::optional<os::ChildProcess> child = std::exchange(child_, std::nullopt);
  if (!child) return;
  // A child that has already ended is still ours to wait for: it was never
  // reaped, so its id cannot have been reused.
  (void)os::terminate(*child);
  (void)os::wait(*child);
}

bool BackendProcess::holds_child() {
  std::lock_guard lock(mutex_);
  return child_.has_value();
}

void stop_backend() { backend_process.stop(); }

void stop_backend_on_close(const shell::WindowHandle&, const shell::WindowEvent& event) {
  if (event.kind == shell::WindowEvent::Kind::CloseRequested) stop_backend();
}

}  // namespace sorn::backend
