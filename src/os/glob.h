#pragma once

#include <string>

namespace sorn::os {

// Whether `text` matches the shell-style glob `pattern` ("*", "?", bracket
// expressions), with no flags: "/" and a leading "." are ordinary characters.
bool glob_matches(const std::string& pattern, const std::string& text);

}  // namespace sorn::os
