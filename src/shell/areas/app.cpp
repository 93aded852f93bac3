/*
 * Builds the "app" plug-in, whose handler answers fixed facts about the application from values
 * copied out of the configuration when the plug-in is made.
 */
#include "shell/areas/app.h"

#include "shell/areas/arguments.h"

namespace sorn::shell::areas {

std::string_view shell_version() { return SORN_SHELL_VERSION; }

Plugin app_area(const AppConfig& config) {
  Plugin plugin;
  plugin.name = "app";
  // The strings are captured by value, so the handler keeps working after `config` is gone.
  plugin.commands = [name = config.product_name, version = config.version,
                     identifier = config.identifier](CommandRequest request) {
    std::string_view command = command_of(request.name);
    if (command == "version") {
      request.reply.resolve(version);
    } else if (command == "name") {
      request.reply.resolve(name);
    } else if (command == "identifier") {
      request.reply.resolve(identifier);
    } else if (command == "sorn_version") {
      request.reply.resolve(shell_version());
    } else if (command == "bundle_type") {
      request.reply.resolve(nullptr);
    } else if (command == "register_listener" || command == "remove_listener") {
      request.reply.reject("the application raises no events of its own on this platform: "
                           "listen to events with event.listen");
    } else {
      // Answering false leaves the request unanswered and marks the command as not one of this
      // area's.
      return false;
    }
    return true;
  };
  return plugin;
}

}  // namespace sorn::shell::areas
