#pragma once
// The two Windows calls that paint the title bar, behind an interface so that
// the order and values can be checked on any system. The Windows form calls
// DwmSetWindowAttribute and SetWindowPos and lives in a file compiled only
// for Windows; elsewhere there is none.

#include <cstdint>

#include "result.h"
#include "shell/window_handle.h"

namespace sorn {

class DesktopWindowManager {
 public:
  virtual ~DesktopWindowManager() = default;
  // Sets one window attribute from `size` bytes at `value`
  // (DwmSetWindowAttribute).
  virtual Result<void> set_attribute(shell::Win32Window window, std::uint32_t attribute,
                                     const void* value, std::uint32_t size) = 0;
  // Makes the window redraw its frame: SetWindowPos with no insert-after
  // window, position and size 0, and `flags`.
  virtual Result<void> refresh_frame(shell::Win32Window window, std::uint32_t flags) = 0;
};

// The system's Desktop Window Manager, or null on a system without one.
DesktopWindowManager* system_desktop_window_manager();

}  // namespace sorn
