#include "os/error.h"

#include <windows.h>

#include "os/windows/win_text.h"

namespace sorn::os {

// `error_number` is a Windows system error code (GetLastError).
std::string error_text(int error_number) {
  wchar_t* buffer = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error_number), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
      nullptr);
  std::string text;
  if (length == 0) {
    text = "Unknown error";
  } else {
    // System messages end with a line break, which a message line must not.
    while (length > 0 && (buffer[length - 1] == L'\r' || buffer[length - 1] == L'\n')) --length;
    text = win::narrow(std::wstring_view(buffer, length));
    ::LocalFree(buffer);
  }
  return text + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace sorn::os
