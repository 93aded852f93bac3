#include "shell/window_state.h"

namespace sorn::shell {

std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, PhysicalPosition point) {
  for (const auto& monitor : monitors) {
    // Half-open, so a point on the line between two monitors belongs to one.
    if (point.x >= monitor.position.x && point.x < monitor.position.x + monitor.size.width &&
        point.y >= monitor.position.y && point.y < monitor.position.y + monitor.size.height) {
      return monitor;
    }
  }
  return std::nullopt;
}

}  // namespace sorn::shell
