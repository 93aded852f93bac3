#include "os/standard_streams.h"

#include <windows.h>

#include <algorithm>
#include <climits>

#include "os/windows/win_text.h"

namespace sorn::os {
namespace {

bool is_handle(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

}  // namespace

// Windows has no descriptor numbers that a later file could take, so there
// is nothing to guard: a program started without a console simply has no
// standard error, and its diagnostics are dropped.
bool guard_standard_streams() { return is_handle(::GetStdHandle(STD_ERROR_HANDLE)); }

void write_standard_error(std::string_view text) {
  HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  if (!is_handle(handle) || text.empty()) return;
  DWORD mode;
  if (::GetConsoleMode(handle, &mode)) {
    // A console shows UTF-16; bytes would be read in its code page.
    std::wstring wide_text = win::wide(text);
    DWORD written;
    ::WriteConsoleW(handle, wide_text.data(), static_cast<DWORD>(wide_text.size()), &written,
                    nullptr);
    return;
  }
  while (!text.empty()) {
    DWORD written = 0;
    auto count = static_cast<DWORD>(std::min<std::size_t>(text.size(), INT_MAX));
    if (!::WriteFile(handle, text.data(), count, &written, nullptr) || written == 0) return;
    text.remove_prefix(written);
  }
}

}  // namespace sorn::os
