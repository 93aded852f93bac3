#pragma once
// Plug-ins: named sets of page commands and state added to the application.

#include <functional>
#include <string>

#include "shell/application.h"
#include "shell/command.h"
#include "result.h"

namespace sorn::shell {

struct Plugin {
  std::string name;
  // Takes "plugin:<name>|<command>" requests; false leaves a request to the
  // shell, which refuses it as a command it does not have.
  CommandHandler commands;
  // Called once on the main thread when the application starts, before any
  // window exists.
  std::function<void(const ApplicationHandle&)> setup;
};

class PluginBuilder {
 public:
  explicit PluginBuilder(std::string name) { plugin_.name = std::move(name); }
  PluginBuilder& commands(CommandHandler handler) {
    plugin_.commands = std::move(handler);
    return *this;
  }
  PluginBuilder& setup(std::function<void(const ApplicationHandle&)> hook) {
    plugin_.setup = std::move(hook);
    return *this;
  }
  // Refuses only the names of the shell's own command areas.
  Result<Plugin> build();

 private:
  Plugin plugin_;
};

// The shell's own command areas ("core", "app", "event", "window", ...).
bool is_reserved_plugin_name(std::string_view name);

}  // namespace sorn::shell
