/*
 * Keeps plug-ins out of the shell's own command areas by exact name match. A plug-in built without
 * a handler gets one that declines every request, leaving it to the shell.
 */
#include "shell/plugin.h"

#include <array>

namespace sorn::shell {

bool is_reserved_plugin_name(std::string_view name) {
  static constexpr std::array<std::string_view, 10> reserved = {
      "core", "app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"};
  for (auto r : reserved) {
    if (name == r) return true;
  }
  return false;
}

Result<Plugin> PluginBuilder::build() {
  if (is_reserved_plugin_name(plugin_.name)) {
    return make_error("plugin name `" + plugin_.name + "` is reserved by the shell");
  }
  if (!plugin_.commands) {
    plugin_.commands = [](CommandRequest) { return false; };
  }
  return std::move(plugin_);
}

}  // namespace sorn::shell
