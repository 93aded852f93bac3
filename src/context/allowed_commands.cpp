/*
 * Builds the table of page commands that the main window's pages may call. The permission names in
 * main_capability_permissions are resolved against the catalogue into command names. Each name
 * gets three access entries, one for the app's own pages and one for each backend origin, all
 * limited to the main window's label. A pattern that does not compile, or an error from
 * commands_allowed_by, fails the whole build with the message passed on unchanged.
 */
#include "context/allowed_commands.h"

#include <string_view>
#include <utility>

namespace sorn::context {

namespace {

// The parsers' messages name the pattern that failed, so they are passed on as they are.
Result<shell::AccessEntry> make_entry(shell::AccessOrigin origin, const std::string& window_label) {
  // The window label is compiled as a glob pattern; the entry then holds the origin and that one
  // window pattern, with its last two members left empty.
  auto window = shell::glob_pattern_new(window_label);
  if (!window) return make_error(window.error());
  return shell::AccessEntry{std::move(origin), {std::move(*window)}, {}, std::nullopt};
}

Result<shell::AccessEntry> make_remote_entry(const std::string& url_pattern,
                                             const std::string& window_label) {
  // The URL pattern is parsed before the window label, so when both are bad the URL pattern's
  // error is the one reported.
  auto remote = shell::parse_url_pattern(url_pattern);
  if (!remote) return make_error(remote.error());
  return make_entry(std::move(*remote), window_label);
}

// One command's three entries, every pattern compiled afresh.
Result<std::vector<shell::AccessEntry>> make_entries(const GrantPatterns& patterns) {
  // All three entries are made before any is checked; the first failure in this order (local,
  // loopback, localhost) is the one returned.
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

const std::vector<std::string> main_capability_permissions = {
    "core:default",
    "dialog:allow-open",
    "dialog:allow-save",
    "fs:allow-copy-file",
    "fs:allow-exists",
    "fs:allow-mkdir",
    "fs:allow-open",
    "fs:allow-read-dir",
    "fs:allow-read-file",
    "fs:allow-remove",
    "fs:allow-rename",
    "fs:allow-write",
    "fs:allow-write-file",
    "shell:allow-execute",
    "shell:allow-open",
};

Result<shell::AllowedCommandTable> build_allowed_command_table(
    const shell::PermissionCatalogue& catalogue, const GrantPatterns& patterns) {
  // Only the permissions listed above count; a command reachable through no listed permission gets
  // no entry and so cannot be called.
  auto names = shell::commands_allowed_by(catalogue, main_capability_permissions);
  if (!names) return make_error(names.error());
  shell::AllowedCommandTable table;
  for (auto& name : *names) {
    // Called anew for every command, so no compiled pattern is shared between commands; a bad
    // pattern therefore fails already on the first command.
    auto entries = make_entries(patterns);
    if (!entries) return make_error(entries.error());
    shell::insert_allowed_command(table.allowed_commands, std::move(name), std::move(*entries));
  }
  return table;
}

}  // namespace sorn::context
