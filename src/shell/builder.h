#pragma once
// The application builder: what the program hands the shell before it runs.

#include <functional>
#include <vector>

#include "shell/application.h"
#include "shell/command.h"
#include "shell/context.h"
#include "shell/plugin.h"
#include "result.h"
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

class Builder {
 public:
  // The shell's defaults: no plug-ins, a command handler that takes nothing.
  Builder();

  Builder& plugin(Plugin plugin);
  Builder& invoke_handler(CommandHandler handler);  // replaces the current one
  Builder& setup(SetupHook hook);
  Builder& on_window_event(WindowEventListener listener);

  // Builds the application and runs its event loop on the calling thread.
  // When the last window has closed the process ends with exit code 0, so
  // this answers only when the application cannot be built or run.
  Result<void> run(AppContext context) &&;

  const AppParts& parts() const { return parts_; }

 private:
  AppParts parts_;
};

}  // namespace sorn::shell
