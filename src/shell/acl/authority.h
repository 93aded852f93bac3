#pragma once
// The run-time permission authority: the one place that decides whether a
// page may call one of the shell's or a plug-in's commands.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/acl/access.h"
#include "shell/acl/catalogue.h"
#include "shell/acl/url.h"
#include "result.h"

namespace sorn::shell {

// Who is calling: the labels of the calling window and web view, and the
// document last committed in that web view.
struct CallerPage {
  std::string window_label;
  std::string webview_label;
  bool is_local = false;    // an app page served by the shell itself
  std::optional<Url> url;   // parsed document URL; absent when it did not parse
};

class PermissionAuthority {
 public:
  PermissionAuthority(PermissionCatalogue catalogue, AllowedCommandTable table);

  // Whether `command` is subject to the table at all: every "plugin:"
  // command, and the program's own only when the table has app entries.
  bool is_checked(std::string_view command) const;

  // Grants or refuses with "Command {command} not allowed by ACL".
  // Commands that are not checked are always granted.
  Result<void> check(std::string_view command, const CallerPage& caller) const;

  const PermissionCatalogue& catalogue() const { return catalogue_; }
  const AllowedCommandTable& table() const { return table_; }

 private:
  PermissionCatalogue catalogue_;
  AllowedCommandTable table_;
};

std::shared_ptr<const PermissionAuthority> runtime_authority_new(PermissionCatalogue catalogue,
                                                                 AllowedCommandTable table);

}  // namespace sorn::shell
