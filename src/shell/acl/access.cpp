/*
 * Builds the parts of the permission table: compiled label globs, remote origins parsed from URL
 * pattern strings, and entries stored under a command name. parse_url_pattern splits the string
 * with the constructor-string parser, opens up the components the pattern leaves unset, then
 * compiles one UrlPattern that every copy of the entry shares.
 */
#include "shell/acl/access.h"

#include <utility>

namespace sorn::shell {

Result<GlobPattern> glob_pattern_new(std::string_view source) { return GlobPattern::compile(source); }

Result<RemoteOrigin> parse_url_pattern(std::string_view source) {
  auto invalid = [&](const std::string& why) {
    return make_error("invalid URL pattern \"" + std::string(source) + "\": " + why);
  };
  auto init = parse_constructor_string(source);
  if (!init) return invalid(init.error());
  // Without a protocol the pattern is relative, and no base URL is passed in here to resolve it.
  if (!init->protocol) return invalid("a relative pattern needs a base URL");
  // What the pattern leaves open is open to any value: a page of the origin
  // keeps its rights whatever its path, query or fragment.
  auto widen = [](std::optional<std::string>& component) {
    if (!component || component->empty()) component.emplace(1, '*');
  };
  widen(init->search);
  widen(init->hash);
  // Exactly "/" becomes "*" before widen runs, so a pattern that ends at the root path grants
  // every path of its origin, not just the root.
  if (init->pathname == "/") init->pathname.emplace(1, '*');
  widen(init->pathname);
  auto pattern = UrlPattern::create(*init);
  if (!pattern) return invalid(pattern.error());
  return RemoteOrigin{std::make_shared<const UrlPattern>(std::move(*pattern)), std::string(source)};
}

std::optional<std::vector<AccessEntry>> insert_allowed_command(CommandAccessMap& map,
                                                               std::string name,
                                                               std::vector<AccessEntry> entries) {
  auto [it, inserted] = map.try_emplace(std::move(name), std::move(entries));
  if (inserted) return std::nullopt;
  // try_emplace does not move `entries` when the name exists, so they are still whole here; they
  // replace the old list, which is handed back.
  return std::exchange(it->second, std::move(entries));
}

}  // namespace sorn::shell
