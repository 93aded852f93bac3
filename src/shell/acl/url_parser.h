#pragma once
// The URL standard's basic URL parser as a state machine over a URL record.
// The URL-pattern canonicalisation runs single states of it on a dummy
// record (a "state override"), so the record and the states are shared here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/url.h"

namespace sorn::shell::url_detail {

struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;  // serialised
  std::optional<std::uint16_t> port;
  std::vector<std::string> path;    // segments, unless the path is opaque
  std::optional<std::string> opaque_path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;

  bool is_special() const;
};

enum class ParseState {
  scheme_start, scheme, no_scheme, special_relative_or_authority, path_or_authority, relative,
  relative_slash, special_authority_slashes, special_authority_ignore_slashes, authority, host,
  hostname, port, file, file_slash, file_host, path_start, path, opaque_path, query, fragment,
};

// Parses `input` into `url`. With a state override (hostname, port,
// path_start, opaque_path, query or fragment) only that part of `url` is
// set, as the URL standard's setters do. Answers false on failure.
bool basic_parse(std::string_view input, const UrlRecord* base, UrlRecord& url,
                 std::optional<ParseState> state_override = std::nullopt);

bool is_special_scheme(std::string_view scheme);
std::optional<std::uint16_t> default_port(std::string_view scheme);

std::string serialize_path(const UrlRecord& url);

Url to_url(const UrlRecord& record);
// Fails for a hand-made Url whose port is not a port number.
std::optional<UrlRecord> to_record(const Url& url);

}  // namespace sorn::shell::url_detail
