#pragma once
// What the program hands the shell before it runs.

#include <functional>
#include <vector>

#include "result.h"
#include "shell/application.h"
#include "shell/command.h"
#include "shell/plugin.h"
#include "shell/window_event.h"

namespace sorn::shell {

// Called once on the main thread when the event loop is ready, after the
// windows that the configuration creates at start and before any other.
using SetupHook = std::function<Result<void>(ApplicationHandle&)>;

struct AppParts {
  std::vector<Plugin> plugins;
  CommandHandler command_handler;
  SetupHook setup;
  std::vector<WindowEventListener> window_event_listeners;
};

}  // namespace sorn::shell
