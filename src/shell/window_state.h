#pragma once
// What the window commands report: a window, its web view and the screen as
// they are at the moment of asking. Positions and sizes are in physical
// pixels (logical pixels times the scale factor), positions relative to the
// top-left corner of the whole screen unless a field says otherwise.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/config.h"

namespace sorn::shell {

struct PhysicalPosition {
  std::int64_t x = 0, y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
  std::int64_t width = 0, height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct Monitor {
  std::optional<std::string> name;  // the model, when the system knows it
  PhysicalPosition position;
  PhysicalSize size;
  // The part that windows may use: without panels and docks.
  PhysicalPosition work_area_position;
  PhysicalSize work_area_size;
  double scale_factor = 1;
  friend bool operator==(const Monitor&, const Monitor&) = default;
};

struct WindowState {
  std::string title;
  // The content area, without the frame that the window manager draws.
  PhysicalPosition inner_position;
  PhysicalSize inner_size;
  // The whole window, frame included.
  PhysicalPosition outer_position;
  PhysicalSize outer_size;
  double scale_factor = 1;
  bool fullscreen = false, minimized = false, maximized = false, focused = false;
  bool decorated = true, resizable = true, maximizable = true, minimizable = true,
       closable = true;
  bool visible = true, enabled = true, always_on_top = false;
  Theme theme = Theme::Light;
  // The monitor that shows most of the window; absent when none does.
  std::optional<Monitor> current_monitor;
};

struct WebviewState {
  // Relative to the top-left corner of the window's content area.
  PhysicalPosition position;
  PhysicalSize size;
};

struct DisplayState {
  std::vector<Monitor> monitors;
  // Index into `monitors`; absent when the system names no primary monitor.
  std::optional<std::size_t> primary;
  // The mouse pointer; absent when the display has none.
  std::optional<PhysicalPosition> cursor;
};

// The monitor whose area holds the point, if any.
std::optional<Monitor> monitor_at(const std::vector<Monitor>& monitors, PhysicalPosition point);

}  // namespace sorn::shell
