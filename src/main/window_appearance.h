#pragma once
// The main window's look beyond its configuration entry. Neither operation
// reports anything: the window works without them.

#include "main/desktop_window_manager.h"
#include "shell/window_handle.h"

namespace sorn {

// Main thread. Asks for the light theme; on a Win32 window also paints the
// title bar, its text and the border in the program's colours and refreshes
// the frame. Every failure is ignored.
void apply_title_bar_colors(const shell::WindowHandle& window,
                            DesktopWindowManager* window_manager = system_desktop_window_manager());

// Any thread. Sets the application's default window icon on the window again,
// through the main loop; does nothing without one. Every failure is ignored.
void reapply_window_icon(const shell::WindowHandle& window);

}  // namespace sorn
