/*
 * Reads monitor geometry, work areas and the pointer position from GDK, which reports them in
 * logical pixels. Each value is multiplied by its monitor's integer scale factor to get physical
 * pixels. The results fill Monitor and DisplayState. GtkApp::display_state applies this to the
 * default display.
 */
#include "shell/gtk/gdk_display_state.h"

#include "shell/gtk/gtk_app.h"

namespace sorn::shell::gtk {
namespace {

// GDK measures in logical pixels; a monitor's scale turns them physical.
PhysicalPosition physical_position(int x, int y, int scale) {
  // Widening to 64 bits before multiplying keeps large coordinates from overflowing int. For
  // example, x=1920 at scale 2 gives 3840.
  return {std::int64_t{x} * scale, std::int64_t{y} * scale};
}

PhysicalSize physical_size(int width, int height, int scale) {
  return {std::int64_t{width} * scale, std::int64_t{height} * scale};
}

}  // namespace

Monitor monitor_of(GdkMonitor* monitor) {
  const int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  GdkRectangle work;
  gdk_monitor_get_workarea(monitor, &work);
  Monitor result;
  // A monitor without a model name keeps Monitor's default name.
  if (const char* model = gdk_monitor_get_model(monitor)) result.name = model;
  result.position = physical_position(area.x, area.y, scale);
  result.size = physical_size(area.width, area.height, scale);
  result.work_area_position = physical_position(work.x, work.y, scale);
  result.work_area_size = physical_size(work.width, work.height, scale);
  result.scale_factor = scale;
  return result;
}

DisplayState display_state_of(GdkDisplay* display) {
  DisplayState state;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (!monitor) continue;
    // The index is taken before push_back, so it equals the position this monitor gets. If no
    // monitor matches, `primary` keeps its default.
    if (monitor == primary) state.primary = state.monitors.size();
    state.monitors.push_back(monitor_of(monitor));
  }
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr) {
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    GdkMonitor* under = gdk_display_get_monitor_at_point(display, x, y);
    // The pointer is scaled by the monitor under it, or by 1 when no monitor is found there.
    state.cursor = physical_position(x, y, under ? gdk_monitor_get_scale_factor(under) : 1);
  }
  return state;
}

Result<DisplayState> GtkApp::display_state() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return make_error("no display is open");
  return display_state_of(display);
}

}  // namespace sorn::shell::gtk
