/*
 * Decides each page command call. check first asks is_checked, then refuses any name in
 * denied_commands, and grants only when some allowed entry matches both the caller's origin and
 * one of its labels. Every other case ends in the same refusal text.
 */
#include "shell/acl/authority.h"

#include <algorithm>

namespace sorn::shell {

namespace {

bool origin_matches(const AccessOrigin& origin, const CallerPage& caller) {
  if (std::holds_alternative<LocalOrigin>(origin)) return caller.is_local;
  // A remote pattern never speaks for an app page, nor for a URL that did not parse.
  const auto& remote = std::get<RemoteOrigin>(origin);
  return !caller.is_local && caller.url && remote.pattern->test(*caller.url);
}

bool any_matches(const std::vector<GlobPattern>& patterns, std::string_view label) {
  return std::ranges::any_of(patterns, [&](const GlobPattern& p) { return p.matches(label); });
}

// The labels match when the web view label or the window label fits one of the entry's globs; an
// entry with both lists empty matches no caller.
bool entry_matches(const AccessEntry& entry, const CallerPage& caller) {
  return origin_matches(entry.origin, caller) &&
         (any_matches(entry.webview_patterns, caller.webview_label) ||
          any_matches(entry.window_patterns, caller.window_label));
}

}  // namespace

PermissionAuthority::PermissionAuthority(PermissionCatalogue catalogue, AllowedCommandTable table)
    : catalogue_(std::move(catalogue)), table_(std::move(table)) {}

bool PermissionAuthority::is_checked(std::string_view command) const {
  // "plugin:fs|read" is always checked; when has_app_entries is false, a command without the
  // prefix is granted unchecked.
  return command.starts_with("plugin:") || table_.has_app_entries;
}

Result<void> PermissionAuthority::check(std::string_view command, const CallerPage& caller) const {
  if (!is_checked(command)) return {};
  const std::string name(command);
  // A denial wins: a denied name is refused even when an allowed entry would match.
  if (!table_.denied_commands.contains(name)) {
    auto allowed = table_.allowed_commands.find(name);
    if (allowed != table_.allowed_commands.end() &&
        std::ranges::any_of(allowed->second,
                            [&](const AccessEntry& entry) { return entry_matches(entry, caller); }))
      return {};
  }
  return make_error("Command " + name + " not allowed by ACL");
}

std::shared_ptr<const PermissionAuthority> runtime_authority_new(PermissionCatalogue catalogue,
                                                                 AllowedCommandTable table) {
  return std::make_shared<const PermissionAuthority>(std::move(catalogue), std::move(table));
}

}  // namespace sorn::shell
