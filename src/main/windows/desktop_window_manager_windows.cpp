// The Windows Desktop Window Manager behind the title-bar seam.

#include "main/desktop_window_manager.h"

#include <windows.h>
#include <dwmapi.h>

#include <cstdio>

#include "os/error.h"

namespace sorn {
namespace {

// Each call forwards to one Windows function and turns a failure into the program's error text.
class WindowsDesktopWindowManager final : public DesktopWindowManager {
 public:
  Result<void> set_attribute(shell::Win32Window window, std::uint32_t attribute, const void* value,
                             std::uint32_t size) override {
    HRESULT result =
        ::DwmSetWindowAttribute(static_cast<HWND>(window.hwnd), attribute, value, size);
    if (SUCCEEDED(result)) return {};
    // The fixed text is 36 characters and an HRESULT prints as 8 hex digits, so 64 bytes hold it
    // with room to spare.
    char text[64];
    std::snprintf(text, sizeof text, "DwmSetWindowAttribute failed with 0x%08lX",
                  static_cast<unsigned long>(result));
    return make_error(text);
  }

  Result<void> refresh_frame(shell::Win32Window window, std::uint32_t flags) override {
    // Position and size are zero and only the caller's flags count; on FALSE the reason comes from
    // GetLastError.
    if (::SetWindowPos(static_cast<HWND>(window.hwnd), nullptr, 0, 0, 0, 0, flags)) return {};
    return make_error(os::error_text(static_cast<int>(::GetLastError())));
  }
};

}  // namespace

DesktopWindowManager* system_desktop_window_manager() {
  // One function-local instance, built on first use and shared by every caller.
  static WindowsDesktopWindowManager manager;
  return &manager;
}

}  // namespace sorn
