#include "shell/plugins/fs.h"

namespace sorn::shell::plugins {

Result<Plugin> fs_init() {
  // Its page commands are not offered yet: every request is left to the shell.
  return PluginBuilder("fs").commands([](CommandRequest) { return false; }).build();
}

}  // namespace sorn::shell::plugins
