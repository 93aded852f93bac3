#include "os/paths.h"

#include <windows.h>

#include "os/error.h"
#include "os/windows/win_text.h"

namespace sorn::os {

Result<fs::path> executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return make_error(error_text(static_cast<int>(::GetLastError())));
    // A full buffer means the path was cut short.
    if (length < buffer.size()) {
      buffer.resize(length);
      return fs::path(buffer);
    }
    buffer.resize(buffer.size() * 2);
  }
}

fs::path temp_dir() {
  // GetTempPath2W (newer Windows) gives processes running as SYSTEM a folder
  // of their own; elsewhere it answers what GetTempPathW does.
  using GetTempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);
  static const auto get_temp_path = [] {
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    auto newer = reinterpret_cast<GetTempPathFunction>(
        reinterpret_cast<void*>(::GetProcAddress(kernel, "GetTempPath2W")));
    return newer != nullptr ? newer : &::GetTempPathW;
  }();
  wchar_t buffer[MAX_PATH + 1];
  DWORD length = get_temp_path(MAX_PATH + 1, buffer);
  // The call cannot fail with a buffer of this size; the folder of the
  // program is the last resort.
  if (length == 0 || length > MAX_PATH) return fs::path(L".");
  return fs::path(std::wstring(buffer, length));
}

std::string path_text(const fs::path& path) { return win::narrow(path.native()); }

}  // namespace sorn::os
