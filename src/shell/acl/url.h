#pragma once
// A URL record split into the components that URL patterns match against,
// parsed as the WHATWG URL Standard's basic URL parser does.

#include <optional>
#include <string>
#include <string_view>

#include "result.h"

namespace sorn::shell {

struct Url {
  std::string protocol;  // scheme without ":", lower case
  std::string username;
  std::string password;
  std::string hostname;  // serialised host ("" when there is none)
  std::string port;      // "" for none and for the scheme's default port
  std::string pathname;
  std::string search;    // without "?"
  std::string hash;      // without "#"

  // What the strings above cannot show: a host, query or fragment that is
  // present but empty, and a path that is one opaque string ("mailto:x").
  bool has_host = false;
  bool has_query = false;
  bool has_hash = false;
  bool opaque_path = false;
};

// Parses an absolute URL (or `input` against `base`). Fails with a short
// description for input the standard's parser rejects.
Result<Url> parse_url(std::string_view input, const Url* base = nullptr);

// The URL's serialisation (href).
std::string serialize_url(const Url& url);

}  // namespace sorn::shell
