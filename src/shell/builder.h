#pragma once
// The application builder: the program's plug-ins and callbacks, run on the
// platform that the program's entry hands in.

#include "result.h"
#include "shell/builder_parts.h"
#include "shell/context.h"
#include "shell/platform.h"

namespace sorn::shell {

class Builder {
 public:
  // The shell's defaults: no plug-ins, a command handler that takes nothing.
  explicit Builder(Platform& platform);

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
  Platform& platform_;
  AppParts parts_;
};

}  // namespace sorn::shell
