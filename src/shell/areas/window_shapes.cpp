/*
 * Turns positions, sizes and monitors into the JSON objects that command answers carry; the
 * monitor form nests the position and size forms, including a workArea object.
 */
#include "shell/areas/window_shapes.h"

namespace sorn::shell::areas {

nlohmann::json position_json(const PhysicalPosition& position) {
  return {{"x", position.x}, {"y", position.y}};
}

nlohmann::json size_json(const PhysicalSize& size) {
  return {{"width", size.width}, {"height", size.height}};
}

nlohmann::json monitor_json(const Monitor& monitor) {
  // A monitor without a name still carries the key, as "name": null, so pages always see the same
  // set of keys.
  return {{"name", monitor.name ? nlohmann::json(*monitor.name) : nlohmann::json()},
          {"position", position_json(monitor.position)},
          {"size", size_json(monitor.size)},
          {"workArea",
           {{"position", position_json(monitor.work_area_position)},
            {"size", size_json(monitor.work_area_size)}}},
          {"scaleFactor", monitor.scale_factor}};
}

nlohmann::json monitor_json(const std::optional<Monitor>& monitor) {
  // An absent monitor answers JSON null.
  return monitor ? monitor_json(*monitor) : nlohmann::json();
}

}  // namespace sorn::shell::areas
