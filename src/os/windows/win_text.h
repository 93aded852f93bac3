#pragma once
// UTF-8 in the program, UTF-16 at the Windows boundary.

#include <string>
#include <string_view>

namespace sorn::os::win {

// Ill-formed UTF-8 becomes U+FFFD.
std::wstring wide(std::string_view utf8);

// An unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view utf16);

}  // namespace sorn::os::win
