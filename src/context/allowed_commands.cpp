#include "context/allowed_commands.h"

#include <string_view>
#include <utility>

namespace sorn::context {

namespace {

struct Area {
  std::string_view name;
  std::vector<std::string_view> commands;  // ascending byte order
};

// In ascending byte order of the full name, which is the order of the areas.
const std::vector<Area> granted_areas = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "sorn_version",
      "version"}},
    {"dialog", {"open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"fs",
     {"copy_file", "exists", "mkdir", "open", "read_dir", "read_file", "remove", "rename", "write",
      "write_file"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"shell", {"execute", "open"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"available_monitors", "current_monitor", "cursor_position", "get_all_windows",
      "inner_position", "inner_size", "internal_toggle_maximize", "is_always_on_top",
      "is_closable", "is_decorated", "is_enabled", "is_focused", "is_fullscreen",
      "is_maximizable", "is_maximized", "is_minimizable", "is_minimized", "is_resizable",
      "is_visible", "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
      "scale_factor", "theme", "title"}},
};

// The parsers' messages name the pattern that failed, so they are passed on as they are.
Result<shell::AccessEntry> make_entry(shell::AccessOrigin origin, const std::string& window_label) {
  auto window = shell::glob_pattern_new(window_label);
  if (!window) return make_error(window.error());
  return shell::AccessEntry{std::move(origin), {std::move(*window)}, {}, std::nullopt};
}

Result<shell::AccessEntry> make_remote_entry(const std::string& url_pattern,
                                             const std::string& window_label) {
  auto remote = shell::parse_url_pattern(url_pattern);
  if (!remote) return make_error(remote.error());
  return make_entry(std::move(*remote), window_label);
}

// One command's three entries, every pattern compiled afresh.
Result<std::vector<shell::AccessEntry>> make_entries(const GrantPatterns& patterns) {
  Result<shell::AccessEntry> made[] = {
      make_entry(shell::LocalOrigin{}, patterns.window_label),
      make_remote_entry(patterns.loopback_origin, patterns.window_label),
      make_remote_entry(patterns.localhost_origin, patterns.window_label),
  };
  std::vector<shell::AccessEntry> entries;
  for (auto& entry : made) {
    if (!entry) return make_error(entry.error());
    entries.push_back(std::move(*entry));
  }
  return entries;
}

}  // namespace

std::vector<std::string> granted_command_names() {
  std::vector<std::string> names;
  for (const auto& area : granted_areas)
    for (auto command : area.commands)
      names.push_back("plugin:" + std::string(area.name) + "|" + std::string(command));
  return names;
}

Result<shell::AllowedCommandTable> build_allowed_command_table(const GrantPatterns& patterns) {
  shell::AllowedCommandTable table;
  for (auto& name : granted_command_names()) {
    auto entries = make_entries(patterns);
    if (!entries) return make_error(entries.error());
    shell::insert_allowed_command(table.allowed_commands, std::move(name), std::move(*entries));
  }
  return table;
}

}  // namespace sorn::context
