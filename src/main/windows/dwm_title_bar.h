#pragma once
// The two Windows calls that paint the title bar. Windows only.

#include <cstdint>

namespace sorn::windows {

// DwmSetWindowAttribute(hwnd, attribute, &value, 4). Answers whether Windows
// took it; an attribute that this Windows version does not know is refused.
bool set_dword_attribute(void* hwnd, unsigned attribute, std::uint32_t value);

// SetWindowPos(hwnd, no insert-after window, 0, 0, 0, 0, flags): with the
// frame-changed flag, Windows redraws the frame. Answers whether it did.
bool refresh_frame(void* hwnd, unsigned flags);

}  // namespace sorn::windows
