/*
 * Converts between UTF-8 and UTF-16 with the Windows conversion calls, each in two passes: the
 * first call measures the result, and the second fills a string of exactly that length.
 */
#include "os/windows/win_text.h"

#include <windows.h>

#include <climits>

#include "os/utf8.h"

namespace sorn::os::win {

std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  // Made well-formed first, so the conversion never drops a byte silently.
  std::string text = make_valid_utf8(utf8);
  // The calls take an int length, so text longer than INT_MAX yields an empty string.
  if (text.size() > INT_MAX) return {};
  int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0);
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), length);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  // Empty input returns at once, since the calls refuse a length of zero; too long input also
  // yields empty.
  if (utf16.empty() || utf16.size() > INT_MAX) return {};
  // Without WC_ERR_INVALID_CHARS an unpaired surrogate turns into U+FFFD.
  int length = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                     nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(),
                        length, nullptr, nullptr);
  return out;
}

}  // namespace sorn::os::win
