/*
 * Answers the four web-view commands for the calling page's window, chosen by name, and rejects
 * the request when calling_window finds no window.
 */
#include "shell/areas/webview.h"

#include "shell/areas/arguments.h"
#include "shell/areas/window_shapes.h"

namespace sorn::shell::areas {
namespace {

Result<nlohmann::json> all_webviews(const WindowHandle& window) {
  auto app = window.app_handle();
  if (!app) return make_error("the application has ended");
  nlohmann::json list = nlohmann::json::array();
  for (const auto& label : app->core().window_labels()) {
    // Each window holds one web view of the same label, so one label fills both fields.
    list.push_back({{"label", label}, {"windowLabel", label}});
  }
  return list;
}

Result<nlohmann::json> webview_query(std::string_view command, const WindowHandle& window) {
  auto state = window.webview_state();
  if (!state) return make_error(state.error());
  // Only webview_position and webview_size reach here, so any name other than position is size.
  return command == "webview_position" ? position_json(state->position) : size_json(state->size);
}

}  // namespace

Plugin webview_area() {
  Plugin plugin;
  plugin.name = "webview";
  plugin.commands = [](CommandRequest request) {
    std::string_view command = command_of(request.name);
    if (command != "get_all_webviews" && command != "internal_toggle_devtools" &&
        command != "webview_position" && command != "webview_size") {
      return false;
    }
    // The window is looked up only after the name has matched, so a command this plugin does not
    // handle gets no reply.
    auto window = calling_window(request);
    if (!window) {
      request.reply.reject(window.error());
    } else if (command == "get_all_webviews") {
      answer(request.reply, all_webviews(*window));
    } else if (command == "internal_toggle_devtools") {
      answer(request.reply, window->toggle_devtools());
    } else {
      answer(request.reply, webview_query(command, *window));
    }
    return true;
  };
  return plugin;
}

}  // namespace sorn::shell::areas
