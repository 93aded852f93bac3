#pragma once
// Areas whose facility the program never creates. Sorn's configuration has
// no menu and no tray icon, so every "plugin:menu|..." and "plugin:tray|..."
// command is refused with a text that says so, rather than "not found".

#include "shell/plugin.h"

namespace sorn::shell::areas {

// "the command plugin:menu|new is not available: Sorn has no menus"
Plugin menu_area();
// "the command plugin:tray|new is not available: Sorn has no tray icon"
Plugin tray_area();

}  // namespace sorn::shell::areas
