/*
 * Gathers the program's plug-ins, command handler, setup hook and window-event listeners into one
 * AppParts and passes them to the platform to run. Every setter returns the builder so calls
 * chain, and run can only be called on an rvalue because it moves the parts out.
 */
#include "shell/builder.h"

namespace sorn::shell {

Builder::Builder(Platform& platform) : platform_(platform) {
  // The default handler declines every request, so when none is set the router refuses program
  // commands as not found.
  parts_.command_handler = [](CommandRequest) { return false; };
}

Builder& Builder::plugin(Plugin plugin) {
  parts_.plugins.push_back(std::move(plugin));
  return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
  parts_.command_handler = std::move(handler);
  return *this;
}

Builder& Builder::setup(SetupHook hook) {
  parts_.setup = std::move(hook);
  return *this;
}

Builder& Builder::on_window_event(WindowEventListener listener) {
  parts_.window_event_listeners.push_back(std::move(listener));
  return *this;
}

// The parts are moved into the platform, so the builder must not be used after run.
Result<void> Builder::run(AppContext context) && {
  return platform_.run(std::move(parts_), std::move(context));
}

}  // namespace sorn::shell
