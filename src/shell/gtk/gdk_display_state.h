#pragma once
// Monitors and the pointer as GDK reports them, in physical pixels. Main
// thread.

#include <gdk/gdk.h>

#include "shell/window_state.h"

namespace sorn::shell::gtk {

Monitor monitor_of(GdkMonitor* monitor);
DisplayState display_state_of(GdkDisplay* display);

}  // namespace sorn::shell::gtk
