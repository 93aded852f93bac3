#include "shell/plugins/shell.h"

#include <memory>

#include "shell/platform.h"

namespace sorn::shell::plugins {

UrlOpener::UrlOpener(OpenFunction open)
    : open_(open ? std::move(open) : OpenFunction(open_with_default_handler)) {}

Plugin shell_init() {
  Plugin plugin;
  plugin.name = "shell";
  // Its page commands are not offered yet: every request is left to the shell.
  plugin.commands = [](CommandRequest) { return false; };
  plugin.setup = [](const ApplicationHandle& app) { app.manage(std::make_shared<UrlOpener>()); };
  return plugin;
}

}  // namespace sorn::shell::plugins
