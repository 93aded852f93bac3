#pragma once
// The JSON forms of positions, sizes and monitors in command answers.

#include <optional>

#include <nlohmann/json.hpp>

#include "shell/window_state.h"

namespace sorn::shell::areas {

nlohmann::json position_json(const PhysicalPosition& position);  // {"x", "y"}
nlohmann::json size_json(const PhysicalSize& size);              // {"width", "height"}
// {"name", "position", "size", "workArea": {"position", "size"}, "scaleFactor"}
nlohmann::json monitor_json(const Monitor& monitor);
// The monitor's form, or null.
nlohmann::json monitor_json(const std::optional<Monitor>& monitor);

}  // namespace sorn::shell::areas
