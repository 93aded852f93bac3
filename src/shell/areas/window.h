#pragma once
// The shell's window queries, "plugin:window|...", answered from the calling
// page's own window as it is at the moment of asking. Positions and sizes
// are physical pixels; see docs/page-commands/window.md for every answer.

#include "shell/plugin.h"

namespace sorn::shell::areas {

Plugin window_area();

}  // namespace sorn::shell::areas
