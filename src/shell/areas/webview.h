#pragma once
// The shell's web-view commands, "plugin:webview|...", on the calling page's
// own web view. Every shell window holds one web view of the same label.

#include "shell/plugin.h"

namespace sorn::shell::areas {

// get_all_webviews answers [{label, windowLabel}]; webview_position {x, y}
// (relative to the window's content area) and webview_size {width, height}
// in physical pixels; internal_toggle_devtools opens or closes the developer
// tools, and is refused for a web view built without them.
Plugin webview_area();

}  // namespace sorn::shell::areas
