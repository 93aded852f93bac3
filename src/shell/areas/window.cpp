/*
 * Answers the window area's page commands: each state query reads one field of the calling
 * window's state through a static table that maps a command name to a converter, the screen
 * queries read the application's list of windows or its display state, and
 * internal_toggle_maximize acts on the window. The plugin's command function first decides whether
 * it owns the name, so the router can refuse unknown ones. Only then does it resolve the calling
 * window and answer through the request's reply. The shape helpers turn positions, sizes and
 * monitors into JSON, and the screen queries reach the application through the window's app
 * handle, which may already be empty.
 */
#include "shell/areas/window.h"

#include <functional>
#include <map>
#include <string_view>

#include "shell/areas/arguments.h"
#include "shell/areas/window_shapes.h"

namespace sorn::shell::areas {
namespace {

using StateQuery = std::function<nlohmann::json(const WindowState&)>;

// The queries that read one thing of the window's state.
const std::map<std::string_view, StateQuery>& state_queries() {
  // Built on the first call as a function-local static, so initialisation happens once even with
  // concurrent callers. The keys point at string literals and stay valid for the whole program.
  static const std::map<std::string_view, StateQuery> queries = {
      {"title", [](const WindowState& s) -> nlohmann::json { return s.title; }},
      {"inner_position", [](const WindowState& s) { return position_json(s.inner_position); }},
      {"outer_position", [](const WindowState& s) { return position_json(s.outer_position); }},
      {"inner_size", [](const WindowState& s) { return size_json(s.inner_size); }},
      {"outer_size", [](const WindowState& s) { return size_json(s.outer_size); }},
      {"scale_factor", [](const WindowState& s) -> nlohmann::json { return s.scale_factor; }},
      {"is_fullscreen", [](const WindowState& s) -> nlohmann::json { return s.fullscreen; }},
      {"is_minimized", [](const WindowState& s) -> nlohmann::json { return s.minimized; }},
      {"is_maximized", [](const WindowState& s) -> nlohmann::json { return s.maximized; }},
      {"is_focused", [](const WindowState& s) -> nlohmann::json { return s.focused; }},
      {"is_decorated", [](const WindowState& s) -> nlohmann::json { return s.decorated; }},
      {"is_resizable", [](const WindowState& s) -> nlohmann::json { return s.resizable; }},
      {"is_maximizable", [](const WindowState& s) -> nlohmann::json { return s.maximizable; }},
      {"is_minimizable", [](const WindowState& s) -> nlohmann::json { return s.minimizable; }},
      {"is_closable", [](const WindowState& s) -> nlohmann::json { return s.closable; }},
      {"is_visible", [](const WindowState& s) -> nlohmann::json { return s.visible; }},
      {"is_enabled", [](const WindowState& s) -> nlohmann::json { return s.enabled; }},
      {"is_always_on_top", [](const WindowState& s) -> nlohmann::json { return s.always_on_top; }},
      {"theme",
       [](const WindowState& s) -> nlohmann::json {
         // Only Theme::Dark answers "dark"; every other theme value is reported as "light".
         return s.theme == Theme::Dark ? "dark" : "light";
       }},
      {"current_monitor", [](const WindowState& s) { return monitor_json(s.current_monitor); }},
  };
  return queries;
}

// The window handle can outlive the application, and then app_handle comes back empty. The empty
// case becomes an error rather than a dereference.
Result<DisplayState> display_of(const WindowHandle& window) {
  auto app = window.app_handle();
  if (!app) return make_error("the application has ended");
  return app->core().display_state();
}

Result<nlohmann::json> monitors_json(const DisplayState& display) {
  // Starting from an explicit array makes a display with no monitors answer [] rather than null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& monitor : display.monitors) list.push_back(monitor_json(monitor));
  return list;
}

// The queries of the screen rather than of the window itself.
Result<nlohmann::json> screen_query(std::string_view command, const CommandRequest& request,
                                    const WindowHandle& window) {
  // This command needs only the application core, not display state, so it is answered before
  // display_of is called.
  if (command == "get_all_windows") {
    auto app = window.app_handle();
    if (!app) return make_error("the application has ended");
    return nlohmann::json(app->core().window_labels());
  }
  if (command == "monitor_from_point") {
    Arguments args(request);
    // Coordinates far beyond any screen are refused rather than overflowed.
    constexpr std::int64_t reach = std::int64_t{1} << 40;
    auto x = args.integer("x", -reach, reach);
    if (!x) return make_error(x.error());
    auto y = args.integer("y", -reach, reach);
    if (!y) return make_error(y.error());
    // Display state is fetched only after both coordinates have passed, so a malformed request
    // never touches the application.
    auto display = display_of(window);
    if (!display) return make_error(display.error());
    return monitor_json(monitor_at(display->monitors, PhysicalPosition{*x, *y}));
  }
  auto display = display_of(window);
  if (!display) return make_error(display.error());
  if (command == "available_monitors") return monitors_json(*display);
  if (command == "primary_monitor") {
    // A missing primary index, or one past the end, answers JSON null rather than an error. For
    // example, a primary of 2 with two monitors gives null.
    if (!display->primary || *display->primary >= display->monitors.size()) return nlohmann::json();
    return monitor_json(display->monitors[*display->primary]);
  }
  // cursor_position
  if (!display->cursor) return make_error("the display has no mouse pointer");
  // Only cursor_position can reach this point. The plugin calls screen_query only for names
  // is_screen_query accepts, and the other four return above.
  return position_json(*display->cursor);
}

// Must name exactly the commands screen_query handles. A name missing here is declined by the
// plugin, and a name listed here but not handled there falls through to the cursor answer.
bool is_screen_query(std::string_view command) {
  return command == "get_all_windows" || command == "monitor_from_point" ||
         command == "available_monitors" || command == "primary_monitor" ||
         command == "cursor_position";
}

}  // namespace

// The plugin's name is "window", so the router hands it every command whose area is "window".
Plugin window_area() {
  Plugin plugin;
  plugin.name = "window";
  plugin.commands = [](CommandRequest request) {
    std::string_view command = command_of(request.name);
    const auto& queries = state_queries();
    auto query = queries.find(command);
    // Returning false before the reply is touched leaves the answer to the router, which then
    // rejects the name as not found.
    if (query == queries.end() && !is_screen_query(command) &&
        command != "internal_toggle_maximize") {
      return false;
    }
    // The calling window is resolved only for commands this area owns; without one, every owned
    // command is rejected with the lookup's error.
    auto window = calling_window(request);
    if (!window) {
      request.reply.reject(window.error());
    } else if (query != queries.end()) {
      // State is read at the moment of asking, and a failed read rejects the command instead of
      // answering stale values.
      if (auto state = window->state()) {
        request.reply.resolve(query->second(*state));
      } else {
        request.reply.reject(state.error());
      }
    } else if (command == "internal_toggle_maximize") {
      answer(request.reply, window->toggle_maximize());
    } else {
      answer(request.reply, screen_query(command, request, *window));
    }
    // True for every owned command, rejected or not, because each branch above has answered the
    // reply.
    return true;
  };
  return plugin;
}

}  // namespace sorn::shell::areas
