#pragma once
// UTF-8 checks for text that comes from outside the program.

#include <string>
#include <string_view>

namespace sorn::os {

// Whether `bytes` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF). NUL bytes are allowed.
bool is_valid_utf8(std::string_view bytes);

// `bytes` with every ill-formed sequence replaced by U+FFFD.
std::string make_valid_utf8(std::string_view bytes);

}  // namespace sorn::os
