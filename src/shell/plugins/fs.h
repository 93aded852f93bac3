#pragma once
// The file-system plug-in.

#include "shell/plugin.h"

namespace sorn::shell::plugins {

// Made through the plug-in's standard initialisation, a plug-in builder
// named "fs".
Result<Plugin> fs_init();

}  // namespace sorn::shell::plugins
