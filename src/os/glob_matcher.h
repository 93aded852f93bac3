#pragma once
// A glob matcher with the rules of fnmatch(3) called without flags, for
// systems whose C library has none. Patterns and texts are UTF-8 and are
// matched character by character, as fnmatch does in a UTF-8 locale.

#include <string_view>

namespace sorn::os {

// "*" matches any run of characters, "?" any one character, "[...]" one
// character of a bracket expression ("!" or "^" first negates; ranges;
// "[:class:]" with the ASCII classes of the C locale; "[=c=]" and "[.c.]"
// for a single character c); a backslash makes the next character literal.
// "/" and a leading "." are ordinary characters. An unclosed "[" is a
// literal "["; a pattern that ends in a lone backslash matches nothing.
bool fnmatch_without_flags(std::string_view pattern, std::string_view text);

}  // namespace sorn::os
