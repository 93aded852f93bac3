#pragma once
// The main window's icon: the pixels of icons/32x32.png, decoded at build time.

#include "shell/icon.h"

namespace sorn::context {

extern const sorn::shell::IconView default_window_icon;

}  // namespace sorn::context
