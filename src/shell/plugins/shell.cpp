#include "shell/plugins/shell.h"

#include <memory>


namespace sorn::shell::plugins {

UrlOpener::UrlOpener(OpenFunction open) : open_(std::move(open)) {}

Plugin shell_init() {
  Plugin plugin;
  plugin.name = "shell";
  // Its page commands are not offered yet: every request is left to the shell.
  plugin.commands = [](CommandRequest) { return false; };
  plugin.setup = [](const ApplicationHandle& app) {
    // The state lives in the application, so the application outlives it.
    ApplicationCore& core = app.core();
    app.manage(std::make_shared<UrlOpener>(
        [&core](const std::string& url) { return core.open_with_default_handler(url); }));
  };
  return plugin;
}

}  // namespace sorn::shell::plugins
