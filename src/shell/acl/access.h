#pragma once
// The resolved permission set: which page commands a page may call, from
// which window and from which origin.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/acl/glob_pattern.h"
#include "shell/acl/url_pattern.h"
#include "result.h"

namespace sorn::shell {

// A scope value is plain JSON; objects keep their keys ordered.
using ScopeValue = nlohmann::json;

// Pages that the shell serves from the program itself (app pages).
struct LocalOrigin {};

// Pages whose URL the pattern matches. Copies of an entry share the pattern.
struct RemoteOrigin {
  std::shared_ptr<const UrlPattern> pattern;
  std::string source;
};

using AccessOrigin = std::variant<LocalOrigin, RemoteOrigin>;

struct AccessEntry {
  AccessOrigin origin;
  std::vector<GlobPattern> window_patterns;
  std::vector<GlobPattern> webview_patterns;
  std::optional<std::uint64_t> scope_key;
};

using CommandAccessMap = std::map<std::string, std::vector<AccessEntry>>;

struct AllowedCommandTable {
  CommandAccessMap allowed_commands;
  CommandAccessMap denied_commands;
  std::map<std::uint64_t, ScopeValue> command_scopes;
  std::vector<ScopeValue> global_scopes;
  bool has_app_entries = false;
};

// Compiles a label glob pattern.
Result<GlobPattern> glob_pattern_new(std::string_view source);

// Parses a constructor string as a remote origin. A search or hash that the
// pattern leaves unset or empty, and an unset or empty pathname or "/",
// widen to "*".
Result<RemoteOrigin> parse_url_pattern(std::string_view source);

// Stores `entries` under `name`; answers what was stored there before.
std::optional<std::vector<AccessEntry>> insert_allowed_command(CommandAccessMap& map,
                                                               std::string name,
                                                               std::vector<AccessEntry> entries);

}  // namespace sorn::shell
