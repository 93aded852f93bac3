/*
 * Builds, in code, the permission catalogue that page commands are checked against. Each shell
 * area and the dialog and shell plug-ins are described by a CommandManifest: every command gets an
 * allow- and a deny- permission, and the listed default members become the manifest's "default"
 * set. The fs plug-in adds wider allow permissions, access permissions that cover groups of
 * commands, permissions with no commands, scope permissions for each folder and scope kind, and
 * sets that pair an access permission with a folder's scope. assemble sorts all of these by
 * identifier before inserting them, whatever the order of the tables.
 */
#include "context/permission_catalogue.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace sorn::context {

namespace {

using shell::Permission;
using shell::PermissionManifest;
using shell::PermissionSet;
using shell::ScopeValue;
using Names = std::vector<std::string_view>;

// A manifest whose permissions come from its command names alone.
struct CommandManifest {
  // The catalogue key of the manifest, such as "core:app".
  std::string_view name;
  // Each command yields one allow- and one deny- permission; "core" has none and holds only its
  // default set.
  Names commands;
  // Members of the "default" set, either local identifiers such as "allow-version" or other
  // manifests' sets such as "core:path:default".
  Names default_members;
};

// The shell's own areas, in the order they go into the catalogue.
const std::vector<CommandManifest> shell_area_manifests = {
    {"core",
     {},
     {"core:path:default", "core:event:default", "core:window:default", "core:webview:default",
      "core:app:default", "core:image:default", "core:resources:default", "core:menu:default",
      "core:tray:default"}},
    {"core:app",
     {"app_hide", "app_show", "bundle_type", "default_window_icon", "fetch_data_store_identifiers",
      "identifier", "name", "register_listener", "remove_data_store", "remove_listener",
      "set_app_theme", "set_dock_visibility", "sorn_version", "version"},
     {"allow-version", "allow-name", "allow-sorn-version", "allow-identifier", "allow-bundle-type",
      "allow-register-listener", "allow-remove-listener"}},
    {"core:event",
     {"emit", "emit_to", "listen", "unlisten"},
     {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
    {"core:image",
     {"from_bytes", "from_path", "new", "rgba", "size"},
     {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
    {"core:menu",
     {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items", "new",
      "popup", "prepend", "remove", "remove_at", "set_accelerator", "set_as_app_menu",
      "set_as_help_menu_for_nsapp", "set_as_window_menu", "set_as_windows_menu_for_nsapp",
      "set_checked", "set_enabled", "set_icon", "set_text", "text"},
     {"allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove",
      "allow-remove-at", "allow-items", "allow-get", "allow-popup", "allow-create-default",
      "allow-set-as-app-menu", "allow-set-as-window-menu", "allow-text", "allow-set-text",
      "allow-is-enabled", "allow-set-enabled", "allow-set-accelerator",
      "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp",
      "allow-is-checked", "allow-set-checked", "allow-set-icon"}},
    {"core:path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"},
     {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
      "allow-extname", "allow-basename", "allow-is-absolute"}},
    {"core:resources", {"close"}, {"allow-close"}},
    {"core:tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_menu",
      "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"},
     {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
      "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
      "allow-set-icon-as-template", "allow-set-show-menu-on-left-click"}},
    {"core:webview",
     {"clear_all_browsing_data", "create_webview", "create_webview_window", "get_all_webviews",
      "internal_toggle_devtools", "print", "reparent", "set_webview_auto_resize",
      "set_webview_background_color", "set_webview_focus", "set_webview_position",
      "set_webview_size", "set_webview_zoom", "webview_close", "webview_hide",
      "webview_position", "webview_show", "webview_size"},
     {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
      "allow-internal-toggle-devtools"}},
    {"core:window",
     {"available_monitors", "center", "close", "create", "current_monitor", "cursor_position",
      "destroy", "get_all_windows", "hide", "inner_position", "inner_size",
      "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated", "is_enabled",
      "is_focused", "is_fullscreen", "is_maximizable", "is_maximized", "is_minimizable",
      "is_minimized", "is_resizable", "is_visible", "maximize", "minimize", "monitor_from_point",
      "outer_position", "outer_size", "primary_monitor", "request_user_attention",
      "scale_factor", "set_always_on_bottom", "set_always_on_top", "set_background_color",
      "set_badge_count", "set_badge_label", "set_closable", "set_content_protected",
      "set_cursor_grab", "set_cursor_icon", "set_cursor_position", "set_cursor_visible",
      "set_decorations", "set_effects", "set_enabled", "set_focus", "set_focusable",
      "set_fullscreen", "set_icon", "set_ignore_cursor_events", "set_max_size",
      "set_maximizable", "set_min_size", "set_minimizable", "set_overlay_icon", "set_position",
      "set_progress_bar", "set_resizable", "set_shadow", "set_simple_fullscreen", "set_size",
      "set_size_constraints", "set_skip_taskbar", "set_theme", "set_title",
      "set_title_bar_style", "set_visible_on_all_workspaces", "show", "start_dragging",
      "start_resize_dragging", "theme", "title", "toggle_maximize", "unmaximize",
      "unminimize"},
     {"allow-get-all-windows", "allow-scale-factor", "allow-inner-position",
      "allow-outer-position", "allow-inner-size", "allow-outer-size", "allow-is-fullscreen",
      "allow-is-minimized", "allow-is-maximized", "allow-is-focused", "allow-is-decorated",
      "allow-is-resizable", "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable",
      "allow-is-visible", "allow-is-enabled", "allow-title", "allow-current-monitor",
      "allow-primary-monitor", "allow-monitor-from-point", "allow-available-monitors",
      "allow-cursor-position", "allow-theme", "allow-is-always-on-top",
      "allow-internal-toggle-maximize"}},
};

// All five dialog commands are in its default set.
const CommandManifest dialog_manifest = {
    "dialog",
    {"ask", "confirm", "message", "open", "save"},
    {"allow-ask", "allow-confirm", "allow-message", "allow-save", "allow-open"}};

// Permissions are made for all five commands, but the default set holds only "allow-open"; the
// rest must be named one by one.
const CommandManifest shell_manifest = {
    "shell", {"execute", "kill", "open", "spawn", "stdin_write"}, {"allow-open"}};

// The file-system plug-in: a permission and the commands it allows.
struct CommandGroup {
  // The permission's identifier within the fs manifest.
  std::string_view identifier;
  // The commands that identifier allows.
  Names commands;
};

// Each name gets an allow-/deny- pair, e.g. "read_text_file" gives "allow-read-text-file" and
// "deny-read-text-file".
const Names fs_commands = {
    "copy_file", "create", "exists", "fstat", "ftruncate", "lstat", "mkdir", "open", "read",
    "read_dir", "read_file", "read_text_file", "read_text_file_lines",
    "read_text_file_lines_next", "remove", "rename", "seek", "size", "stat", "truncate",
    "unwatch", "watch", "write", "write_file", "write_text_file"};

// Allow permissions that allow more than their own command.
const std::vector<CommandGroup> fs_wider_allows = {
    {"allow-read-text-file-lines", {"read_text_file_lines", "read_text_file_lines_next"}},
    {"allow-write-file", {"write_file", "open", "write"}},
};

// Each becomes a permission allowing exactly the listed commands and denying none; e.g.
// "read-meta" allows "size", which "read-dirs" does not.
const std::vector<CommandGroup> fs_access_permissions = {
    {"create-app-specific-dirs", {"mkdir"}},
    {"read-all",
     {"read_dir", "read_file", "read", "open", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists", "watch",
      "unwatch"}},
    {"read-app-specific-dirs-recursive",
     {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "exists"}},
    {"read-dirs", {"read_dir", "stat", "lstat", "fstat", "exists"}},
    {"read-files",
     {"read_file", "read", "open", "read_text_file", "read_text_file_lines",
      "read_text_file_lines_next", "seek", "stat", "lstat", "fstat", "exists"}},
    {"read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}},
    {"write-all",
     {"mkdir", "create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write",
      "write_file", "write_text_file"}},
    {"write-files",
     {"create", "copy_file", "remove", "rename", "truncate", "ftruncate", "write", "write_file",
      "write_text_file"}},
};

// Permissions with neither commands nor scope; fs_deny_default refers to the two deny- ones by
// identifier.
const Names fs_empty_permissions = {"deny-webview-data-linux", "deny-webview-data-windows",
                                    "scope"};

// A folder of the fs plug-in's scopes.
struct Folder {
  // Goes into the permission and set identifiers, e.g. "scope-home" and "allow-home-read".
  std::string_view name;
  // Path variables the folder's scopes cover; "app" alone covers five.
  Names variables;
};

// Twenty-five folders; each yields three scope permissions and six sets, 75 and 150 in all.
const std::vector<Folder> fs_folders = {
    {"app", {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
    {"appcache", {"$APPCACHE"}},
    {"appconfig", {"$APPCONFIG"}},
    {"appdata", {"$APPDATA"}},
    {"applocaldata", {"$APPLOCALDATA"}},
    {"applog", {"$APPLOG"}},
    {"audio", {"$AUDIO"}},
    {"cache", {"$CACHE"}},
    {"config", {"$CONFIG"}},
    {"data", {"$DATA"}},
    {"desktop", {"$DESKTOP"}},
    {"document", {"$DOCUMENT"}},
    {"download", {"$DOWNLOAD"}},
    {"exe", {"$EXE"}},
    {"font", {"$FONT"}},
    {"home", {"$HOME"}},
    {"localdata", {"$LOCALDATA"}},
    {"log", {"$LOG"}},
    {"picture", {"$PICTURE"}},
    {"public", {"$PUBLIC"}},
    {"resource", {"$RESOURCE"}},
    {"runtime", {"$RUNTIME"}},
    {"temp", {"$TEMP"}},
    {"template", {"$TEMPLATE"}},
    {"video", {"$VIDEO"}},
};

// "scope-" F + suffix: each folder variable, then (if any) the variable with
// the entry glob appended.
struct ScopeKind {
  // Appended to "scope-" and the folder name.
  std::string_view suffix;
  // Absent means the scope holds only the folder variable itself.
  std::optional<std::string_view> entries;
};

const std::vector<ScopeKind> fs_scope_kinds = {
    {"", "/*"},
    {"-index", std::nullopt},
    {"-recursive", "/**"},
};

// "allow-" F + suffix pairs an access permission with one of F's scopes.
struct SetKind {
  // Appended to "allow-" and the folder name.
  std::string_view suffix;
  // One of the access permission identifiers in fs_access_permissions.
  std::string_view access;
  // One of the suffixes in fs_scope_kinds, so the scope the set names is one that
  // add_scope_permissions makes.
  std::string_view scope_suffix;
};

// E.g. for "home", "allow-home-meta" holds "read-meta" and "scope-home-index";
// "allow-home-write-recursive" holds "write-all" and "scope-home-recursive".
const std::vector<SetKind> fs_set_kinds = {
    {"-meta", "read-meta", "-index"},
    {"-meta-recursive", "read-meta", "-recursive"},
    {"-read", "read-all", ""},
    {"-read-recursive", "read-all", "-recursive"},
    {"-write", "write-all", ""},
    {"-write-recursive", "write-all", "-recursive"},
};

// Added to the fs sets after the folder sets; holds the two deny- permissions listed in
// fs_empty_permissions.
const PermissionSet fs_deny_default = {
    "deny-default", "", {"deny-webview-data-linux", "deny-webview-data-windows"}};

// The fs "default" set: the app-folder permissions and the deny-default set.
const Names fs_default_members = {"create-app-specific-dirs", "read-app-specific-dirs-recursive",
                                  "deny-default"};

// Copies the views into owned strings, which Permission and PermissionSet hold.
std::vector<std::string> to_strings(const Names& names) {
  return {names.begin(), names.end()};
}

// Joins the parts in order, e.g. {"scope-", "app", "-recursive"} gives "scope-app-recursive".
std::string concat(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (auto part : parts) text += part;
  return text;
}

// Fields other than the identifier and the two command lists keep their defaults; scope
// permissions set scope_allow afterwards.
Permission make_permission(std::string identifier, std::vector<std::string> allow = {},
                           std::vector<std::string> deny = {}) {
  Permission permission;
  permission.identifier = std::move(identifier);
  permission.commands_allow = std::move(allow);
  permission.commands_deny = std::move(deny);
  return permission;
}

// "allow-"/"deny-" followed by the command with '_' written as '-'.
std::string permission_name(std::string_view prefix, std::string_view command) {
  // Only the part after the prefix is rewritten, so "read_dir" with "allow-" becomes
  // "allow-read-dir".
  std::string name = concat({prefix, command});
  std::replace(name.begin() + prefix.size(), name.end(), '_', '-');
  return name;
}

// Appends two permissions per command, in the order of `commands`; assemble sorts them later.
void add_command_permissions(std::vector<Permission>& out, const Names& commands,
                             const std::vector<CommandGroup>& wider_allows = {}) {
  for (auto command : commands) {
    std::string allow = permission_name("allow-", command);
    // By default the allow permission covers only its own command.
    Names allowed = {command};
    for (const auto& wider : wider_allows)
      if (wider.identifier == allow) allowed = wider.commands;
    out.push_back(make_permission(std::move(allow), to_strings(allowed)));
    out.push_back(make_permission(permission_name("deny-", command), {}, {std::string(command)}));
  }
}

// Puts the path under the single key "path" of a JSON object, the shape of each scope entry.
ScopeValue path_scope(std::string path) {
  nlohmann::json::object_t map;
  shell::insert_scope_value(map, "path", std::move(path));
  return ScopeValue(std::move(map));
}

// Builds one scope permission per folder and scope kind, 25 times 3, each with no commands.
void add_scope_permissions(std::vector<Permission>& out) {
  for (const auto& folder : fs_folders) {
    for (const auto& kind : fs_scope_kinds) {
      std::vector<ScopeValue> scope;
      // For a folder with several variables, each variable adds its own pair, so "scope-app" holds
      // ten paths.
      for (auto variable : folder.variables) {
        scope.push_back(path_scope(std::string(variable)));
        if (kind.entries) scope.push_back(path_scope(concat({variable, *kind.entries})));
      }
      out.push_back(make_permission(concat({"scope-", folder.name, kind.suffix})));
      out.back().scope_allow = std::move(scope);
    }
  }
}

// 25 folders times 6 kinds gives 150 sets, plus deny-default makes 151.
std::vector<PermissionSet> fs_sets() {
  std::vector<PermissionSet> sets;
  for (const auto& folder : fs_folders)
    for (const auto& kind : fs_set_kinds)
      sets.push_back({concat({"allow-", folder.name, kind.suffix}),
                      "",
                      {std::string(kind.access),
                       concat({"scope-", folder.name, kind.scope_suffix})}});
  sets.push_back(fs_deny_default);
  return sets;
}

// Inserts permissions and sets in ascending byte order of their identifiers.
PermissionManifest assemble(const Names& default_members, std::vector<Permission> permissions,
                            std::vector<PermissionSet> sets = {}) {
  // The default set always has the identifier "default", separate from the named sets below.
  PermissionManifest manifest;
  manifest.default_set = PermissionSet{"default", "", to_strings(default_members)};
  // Sorted by identifier so that insertion runs in ascending byte order.
  std::ranges::sort(permissions, {}, &Permission::identifier);
  for (auto& permission : permissions) {
    // The key is copied before the permission is moved, since argument evaluation order would
    // otherwise allow reading a moved-from identifier.
    std::string key = permission.identifier;
    shell::insert_permission(manifest.permissions, std::move(key), std::move(permission));
  }
  std::ranges::sort(sets, {}, &PermissionSet::identifier);
  for (auto& set : sets) {
    std::string key = set.identifier;
    shell::insert_permission_set(manifest.permission_sets, std::move(key), std::move(set));
  }
  return manifest;
}

// Plain manifests have permissions only, no named sets besides "default".
PermissionManifest command_manifest(const CommandManifest& data) {
  std::vector<Permission> permissions;
  add_command_permissions(permissions, data.commands);
  return assemble(data.default_members, std::move(permissions));
}

// The order of the additions below does not matter, since assemble sorts everything.
PermissionManifest fs_manifest() {
  std::vector<Permission> permissions;
  add_command_permissions(permissions, fs_commands, fs_wider_allows);
  for (const auto& group : fs_access_permissions)
    permissions.push_back(
        make_permission(std::string(group.identifier), to_strings(group.commands)));
  for (auto identifier : fs_empty_permissions)
    permissions.push_back(make_permission(std::string(identifier)));
  add_scope_permissions(permissions);
  return assemble(fs_default_members, std::move(permissions), fs_sets());
}

}  // namespace

// Inserts the nine shell areas under their own names, then "dialog", "fs" and "shell"; the fs
// manifest is the only one with named sets.
shell::PermissionCatalogue build_permission_catalogue() {
  shell::PermissionCatalogue catalogue;
  for (const auto& data : shell_area_manifests)
    shell::insert_manifest(catalogue, std::string(data.name), command_manifest(data));
  shell::insert_manifest(catalogue, "dialog", command_manifest(dialog_manifest));
  shell::insert_manifest(catalogue, "fs", fs_manifest());
  shell::insert_manifest(catalogue, "shell", command_manifest(shell_manifest));
  return catalogue;
}

}  // namespace sorn::context
