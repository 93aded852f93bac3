#pragma once
// The origins whose top-level pages get the page interface: the app pages
// and the exact origins that may call commands.

#include <optional>
#include <string>
#include <vector>

#include "shell/acl/authority.h"
#include "shell/acl/url.h"

namespace sorn::shell {

struct PageOrigin {
  std::string scheme;  // "http"
  std::string host;    // serialised host, "127.0.0.1"
  std::string port;    // "" for the scheme's default port

  // As a page's location.origin writes it: "http://127.0.0.1:5001".
  std::string serialized() const;
  friend bool operator==(const PageOrigin&, const PageOrigin&) = default;
};

// The origin of an http or https URL; nothing for any other scheme.
std::optional<PageOrigin> web_origin_of(const Url& url);

// The exact origins of the authority's remote grants. A grant whose scheme,
// host or port is a pattern rather than one value names no exact origin and
// is left out: its pages get no interface.
std::vector<PageOrigin> granted_page_origins(const PermissionAuthority& authority);

}  // namespace sorn::shell
