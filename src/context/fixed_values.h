#pragma once
// Values fixed when the program is built that more than one part of the
// program uses; each is written here once.

#include <string_view>

namespace sorn::context {

// The label of the program's one window, which every grant names.
inline constexpr std::string_view main_window_label = "main";

// The port on which the backend is told to serve, and which the grants of
// the backend's pages name.
inline constexpr std::string_view backend_port = "5001";

}  // namespace sorn::context
