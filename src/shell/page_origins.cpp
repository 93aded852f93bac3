/*
 * Derives page origins in two ways: from a parsed http or https URL, and from the remote grants in
 * the permission table. A grant is kept only when its scheme, host and port each contain none of
 * the pattern syntax characters. Origins are compared field by field, and each is kept once, in
 * first-seen order.
 */
#include "shell/page_origins.h"

#include <algorithm>
#include <string_view>
#include <variant>

namespace sorn::shell {
namespace {

// A normalised pattern component that matches exactly one value.
bool is_fixed(std::string_view component) {
  // So "https" counts as fixed, while "*" or "(a|b)" does not.
  return component.find_first_of("*:(){}\\?+") == std::string_view::npos;
}

}  // namespace

std::string PageOrigin::serialized() const {
  return scheme + "://" + host + (port.empty() ? "" : ":" + port);
}

std::optional<PageOrigin> web_origin_of(const Url& url) {
  if (url.protocol != "http" && url.protocol != "https") return std::nullopt;
  return PageOrigin{url.protocol, url.hostname, url.port};
}

std::vector<PageOrigin> granted_page_origins(const PermissionAuthority& authority) {
  std::vector<PageOrigin> origins;
  for (const auto& [command, entries] : authority.table().allowed_commands) {
    for (const auto& entry : entries) {
      const auto* remote = std::get_if<RemoteOrigin>(&entry.origin);
      if (!remote) continue;
      const UrlPattern& pattern = *remote->pattern;
      if (!is_fixed(pattern.protocol()) || !is_fixed(pattern.hostname()) ||
          !is_fixed(pattern.port())) {
        continue;
      }
      PageOrigin origin{pattern.protocol(), pattern.hostname(), pattern.port()};
      if (std::ranges::find(origins, origin) == origins.end()) origins.push_back(std::move(origin));
    }
  }
  return origins;
}

}  // namespace sorn::shell
