/*
 * Builds plugins that accept every command of their name and reject each one with a fixed reason.
 */
#include "shell/areas/unavailable.h"

#include <string>

namespace sorn::shell::areas {
namespace {

Plugin refusing_area(std::string name, std::string reason) {
  Plugin plugin;
  plugin.name = std::move(name);
  plugin.commands = [reason = std::move(reason)](CommandRequest request) {
    // The reply names the full command, then the reason.
    request.reply.reject("the command " + request.name + " is not available: " + reason);
    return true;
  };
  return plugin;
}

}  // namespace

Plugin menu_area() { return refusing_area("menu", "Sorn has no menus"); }

Plugin tray_area() { return refusing_area("tray", "Sorn has no tray icon"); }

}  // namespace sorn::shell::areas
