#pragma once
// The dialog plug-in.

#include "shell/plugin.h"

namespace sorn::shell::plugins {

Plugin dialog_init();

}  // namespace sorn::shell::plugins
