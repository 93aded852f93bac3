#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sorn::backend {

// `text` between double quotes, with backslashes doubled and a double quote
// or a control character escaped: \" \\ \n \r \t, and \u{hex} for the other
// controls (C0, DEL and C1).
std::string quoted_form(std::string_view text);

// The quoted form of a path's text, as the supervisor's messages write paths.
std::string quoted_path(const std::filesystem::path& path);

}  // namespace sorn::backend
