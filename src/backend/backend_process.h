#pragma once
// The one backend the program keeps, and the two ways of stopping it.

#include <mutex>
#include <optional>

#include "os/process.h"
#include "shell/window_event.h"
#include "shell/window_handle.h"

namespace sorn::backend {

// The backend child stored by the latest successful start, if any, behind
// the `backend_process` lock (the program's other lock is `start_outcome`'s,
// in start_triggers.h). Callable from any thread.
class BackendProcess {
 public:
  // Keeps `child`. An earlier backend is released, not stopped.
  void store(os::ChildProcess child);
  // Terminates the stored backend and waits for its end, with the lock held,
  // and forgets it. Failures are ignored; does nothing when nothing is stored.
  void stop();
  // Whether a backend is stored.
  bool holds_child();

 private:
  std::mutex mutex_;
  std::optional<os::ChildProcess> child_;
};

extern BackendProcess backend_process;

// The `stop_backend` page command: stops the stored backend. Always succeeds
// and writes nothing.
void stop_backend();

// Window-event listener: every close request stops the stored backend; the
// shell then goes on with the close as usual. Main thread.
void stop_backend_on_close(const shell::WindowHandle& window, const shell::WindowEvent& event);

}  // namespace sorn::backend
