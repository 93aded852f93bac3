#pragma once
// The shell's application commands, "plugin:app|...": what the application
// is. No arguments; every answer is a JSON string, or null.

#include "shell/config.h"
#include "shell/plugin.h"

namespace sorn::shell::areas {

// The shell's own version: the project's, set when the program is built.
std::string_view shell_version();

// version, name and identifier answer the configuration's; sorn_version
// answers shell_version(); bundle_type answers null, since the program is
// built and installed as it is, not packaged as a bundle.
// register_listener and remove_listener are refused: the application raises
// no events of its own on this platform.
Plugin app_area(const AppConfig& config);

}  // namespace sorn::shell::areas
