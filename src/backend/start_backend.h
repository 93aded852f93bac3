#pragma once

#include <string>

#include "backend/handshake.h"
#include "backend/supervisor_settings.h"
#include "result.h"
#include "shell/window_handle.h"

namespace sorn::backend {

// Finds the backend, removes a ready file left from an earlier run, starts
// the backend, waits for its ready file and answers the URL it serves at
// (after storing it, calling `announcing` and emitting `backend-ready`
// through `window`), or an error text. Blocks the calling thread
// throughout, up to about a minute once the backend runs. Callable from any
// thread.
Result<std::string> start_backend(shell::WindowHandle window,
                                  const SupervisorSettings& settings = {},
                                  const UrlAnnouncement& announcing = {});

}  // namespace sorn::backend
