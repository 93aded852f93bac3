#include "shell/plugins/dialog.h"

namespace sorn::shell::plugins {

Plugin dialog_init() {
  // Its page commands are not offered yet: every request is left to the shell.
  Plugin plugin;
  plugin.name = "dialog";
  plugin.commands = [](CommandRequest) { return false; };
  return plugin;
}

}  // namespace sorn::shell::plugins
