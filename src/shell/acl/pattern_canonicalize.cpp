#include "shell/acl/pattern_canonicalize.h"

#include <string>

#include "shell/acl/percent_encode.h"
#include "shell/acl/url_parser.h"

namespace sorn::shell::pattern_detail {

namespace {

using url_detail::ParseState;
using url_detail::UrlRecord;

// The record of "https://dummy.invalid" with an empty path: fixed text is
// canonicalised as in a special URL, so hosts are lower-cased and IPv4
// numbers normalised the way the URLs they are matched against are.
UrlRecord dummy_url() {
  UrlRecord url;
  url.scheme = "https";
  url.host = "dummy.invalid";
  return url;
}

Error invalid(const char* component, std::string_view value) {
  return make_error(std::string("invalid ") + component + " \"" + std::string(value) + "\"");
}

}  // namespace

Result<std::string> canonicalize_protocol(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url;
  std::string input = std::string(value) + "://dummy.test";
  // The scheme must be the whole value: "a:b" would otherwise pass as "a".
  if (!url_detail::basic_parse(input, nullptr, url) || url.scheme.size() != value.size()) {
    return invalid("protocol", value);
  }
  return url.scheme;
}

Result<std::string> canonicalize_username(std::string_view value) {
  return url_detail::percent_encode(value, url_detail::EncodeSet::userinfo);
}

Result<std::string> canonicalize_password(std::string_view value) {
  return url_detail::percent_encode(value, url_detail::EncodeSet::userinfo);
}

Result<std::string> canonicalize_hostname(std::string_view value) {
  if (value.empty()) return std::string();
  // The parser stops at these and drops the rest; a pattern is refused
  // instead of silently matching a shorter host.
  if (value.find_first_of("/?#\\") != std::string_view::npos) return invalid("hostname", value);
  UrlRecord url = dummy_url();
  if (!url_detail::basic_parse(value, nullptr, url, ParseState::hostname)) {
    return invalid("hostname", value);
  }
  return url.host.value_or("");
}

Result<std::string> canonicalize_ipv6_hostname(std::string_view value) {
  std::string result;
  for (char c : value) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex && c != '[' && c != ']' && c != ':') return invalid("IPv6 hostname", value);
    result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  }
  return result;
}

Result<std::string> canonicalize_port(std::string_view value) {
  if (value.empty()) return std::string();
  // Like the hostname: "80x" would otherwise pass as "80".
  if (value.find_first_not_of("0123456789") != std::string_view::npos) return invalid("port", value);
  // A scheme without a default port: the pattern's own scheme decides
  // which port is its default, and that is dropped before compiling.
  UrlRecord url;
  if (!url_detail::basic_parse(value, nullptr, url, ParseState::port)) return invalid("port", value);
  return url.port ? std::to_string(*url.port) : std::string();
}

Result<std::string> canonicalize_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  // A piece that does not start with "/" is parsed behind "/-", so that
  // neither a dot segment nor the missing slash changes it.
  const bool leading_slash = value.front() == '/';
  std::string modified = leading_slash ? std::string() : "/-";
  modified += value;
  UrlRecord url = dummy_url();
  if (!url_detail::basic_parse(modified, nullptr, url, ParseState::path_start)) {
    return invalid("pathname", value);
  }
  std::string result = url_detail::serialize_path(url);
  if (leading_slash) return result;
  // A dot segment may take "/-" away with the piece's first segment
  // ("z/.." leaves "/"); the text after the first two characters is then
  // empty, as a substring from past the end is.
  return result.size() > 2 ? result.substr(2) : std::string();
}

Result<std::string> canonicalize_opaque_pathname(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url = dummy_url();
  url.opaque_path = "";
  if (!url_detail::basic_parse(value, nullptr, url, ParseState::opaque_path)) {
    return invalid("pathname", value);
  }
  return *url.opaque_path;
}

Result<std::string> canonicalize_search(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url = dummy_url();
  url.query = "";
  if (!url_detail::basic_parse(value, nullptr, url, ParseState::query)) return invalid("search", value);
  return *url.query;
}

Result<std::string> canonicalize_hash(std::string_view value) {
  if (value.empty()) return std::string();
  UrlRecord url = dummy_url();
  url.fragment = "";
  if (!url_detail::basic_parse(value, nullptr, url, ParseState::fragment)) return invalid("hash", value);
  return *url.fragment;
}

}  // namespace sorn::shell::pattern_detail
