#include "main/windows/dwm_title_bar.h"

#include <windows.h>
#include <dwmapi.h>

namespace sorn::windows {

bool set_dword_attribute(void* hwnd, unsigned attribute, std::uint32_t value) {
  // The attribute's value is exactly four bytes: a BOOL or a COLORREF.
  DWORD dword = value;
  return SUCCEEDED(::DwmSetWindowAttribute(static_cast<HWND>(hwnd), attribute, &dword, sizeof dword));
}

bool refresh_frame(void* hwnd, unsigned flags) {
  return ::SetWindowPos(static_cast<HWND>(hwnd), nullptr, 0, 0, 0, 0, flags) != FALSE;
}

}  // namespace sorn::windows
