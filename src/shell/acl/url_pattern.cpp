/*
 * Builds and runs URL patterns. process_init fills an init dictionary's absent components from its
 * base URL and trims the given ones. create turns every still-unset component into "*" and
 * compiles each into a Component with its own canonicaliser and options. exec and test then check
 * a Url's components against the compiled ones in order. The components sit in one heap-held
 * Compiled record, so a UrlPattern is move-only and every accessor reads from that record.
 */
#include "shell/acl/url_pattern.h"

#include "shell/acl/pattern_canonicalize.h"
#include "shell/acl/pattern_component.h"
#include "shell/acl/pattern_parser.h"
#include "shell/acl/url_parser.h"

namespace sorn::shell {

namespace {

using namespace pattern_detail;

std::string strip_prefix(std::string value, char c) {
  if (!value.empty() && value.front() == c) value.erase(0, 1);
  return value;
}

// Removes at most one trailing `c`, so a protocol given as "https:" becomes "https".
std::string strip_suffix(std::string value, char c) {
  if (!value.empty() && value.back() == c) value.pop_back();
  return value;
}

// Whether a pathname pattern is absolute, so that a base URL's path is not
// put in front of it.
bool is_absolute_pathname(std::string_view input) {
  if (input.empty()) return false;
  if (input[0] == '/') return true;
  // Besides "/", an escaped slash "\/" or a group opening on a slash "{/" counts as absolute; a
  // lone "\" or "{" does not.
  return input.size() >= 2 && (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// True for "[", "\[" or "{[" at the start, which picks the IPv6 canonicaliser; input shorter than
// two characters never counts, even "[".
bool hostname_pattern_is_ipv6(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// The standard's "process a URLPatternInit" for patterns: components that
// the init leaves out may come from its base URL, written as pattern text.
Result<UrlPatternInit> process_init(const UrlPatternInit& init) {
  UrlPatternInit result;
  std::optional<Url> base;
  if (init.base_url) {
    auto parsed = parse_url(*init.base_url);
    if (!parsed) return make_error("invalid base URL \"" + *init.base_url + "\"");
    base = std::move(*parsed);
    // Base components cascade: each is taken from the base only when the init sets none before it,
    // so an init with a hostname but no protocol takes just the base's protocol. Username and
    // password never come from the base, and base values are escaped to match literally.
    const bool p = init.protocol.has_value(), h = init.hostname.has_value(),
               o = init.port.has_value(), n = init.pathname.has_value(),
               s = init.search.has_value();
    if (!p) result.protocol = escape_pattern_string(base->protocol);
    if (!p && !h) result.hostname = escape_pattern_string(base->hostname);
    if (!p && !h && !o) result.port = escape_pattern_string(base->port);
    if (!p && !h && !o && !n) result.pathname = escape_pattern_string(base->pathname);
    if (!p && !h && !o && !n && !s) result.search = escape_pattern_string(base->search);
    if (!p && !h && !o && !n && !s && !init.hash) result.hash = escape_pattern_string(base->hash);
  }
  // Values the init gives replace anything taken from the base; only protocol, search and hash
  // lose a delimiter.
  if (init.protocol) result.protocol = strip_suffix(*init.protocol, ':');
  if (init.username) result.username = init.username;
  if (init.password) result.password = init.password;
  if (init.hostname) result.hostname = init.hostname;
  if (init.port) result.port = init.port;
  if (init.pathname) {
    result.pathname = init.pathname;
    // A relative pathname is joined to the base path's directory: base "/a/b" with pathname "c"
    // gives "/a/c". An opaque base path, or one without a slash, leaves the pathname as given.
    if (base && !base->opaque_path && !is_absolute_pathname(*result.pathname)) {
      std::string base_path = escape_pattern_string(base->pathname);
      auto slash = base_path.rfind('/');
      if (slash != std::string::npos) result.pathname = base_path.substr(0, slash + 1) + *result.pathname;
    }
  }
  if (init.search) result.search = strip_prefix(*init.search, '?');
  if (init.hash) result.hash = strip_prefix(*init.hash, '#');
  return result;
}

}  // namespace

struct UrlPattern::Compiled {
  Component protocol, username, password, hostname, port, pathname, search, hash;
};

UrlPattern::UrlPattern(std::unique_ptr<Compiled> compiled) : compiled_(std::move(compiled)) {}
UrlPattern::~UrlPattern() = default;
UrlPattern::UrlPattern(UrlPattern&&) noexcept = default;
UrlPattern& UrlPattern::operator=(UrlPattern&&) noexcept = default;

Result<UrlPattern> UrlPattern::create(const UrlPatternInit& init) {
  auto processed = process_init(init);
  if (!processed) return Error{processed.error()};
  UrlPatternInit& p = *processed;
  // Runs after process_init, so a component neither given nor taken from the base matches
  // anything.
  for (auto* slot : {&p.protocol, &p.username, &p.password, &p.hostname, &p.port, &p.pathname,
                     &p.search, &p.hash}) {
    if (!*slot) *slot = "*";
  }
  // A special scheme's default port is written as empty: protocol "https" with port "443" becomes
  // "". The check reads the protocol's pattern text as it stands.
  if (url_detail::is_special_scheme(*p.protocol)) {
    auto port = url_detail::default_port(*p.protocol);
    if (port && *p.port == std::to_string(*port)) p.port = "";
  }

  // Components compile one after another; the first failure is returned and later ones are not
  // compiled.
  auto protocol = Component::compile(*p.protocol, canonicalize_protocol, default_options);
  if (!protocol) return Error{protocol.error()};
  auto username = Component::compile(*p.username, canonicalize_username, default_options);
  if (!username) return Error{username.error()};
  auto password = Component::compile(*p.password, canonicalize_password, default_options);
  if (!password) return Error{password.error()};
  auto hostname = Component::compile(
      *p.hostname,
      hostname_pattern_is_ipv6(*p.hostname) ? canonicalize_ipv6_hostname : canonicalize_hostname,
      hostname_options);
  if (!hostname) return Error{hostname.error()};
  auto port = Component::compile(*p.port, canonicalize_port, default_options);
  if (!port) return Error{port.error()};
  // Paths of special URLs are "/"-separated; others are matched as one string.
  const bool special = matches_special_scheme(*protocol);
  // The choice rests on the compiled protocol, so it can only be made once the protocol has
  // compiled.
  auto pathname = Component::compile(*p.pathname,
                                     special ? canonicalize_pathname : canonicalize_opaque_pathname,
                                     special ? pathname_options : default_options);
  if (!pathname) return Error{pathname.error()};
  auto search = Component::compile(*p.search, canonicalize_search, default_options);
  if (!search) return Error{search.error()};
  auto hash = Component::compile(*p.hash, canonicalize_hash, default_options);
  if (!hash) return Error{hash.error()};

  return UrlPattern(std::make_unique<Compiled>(Compiled{
      std::move(*protocol), std::move(*username), std::move(*password), std::move(*hostname),
      std::move(*port), std::move(*pathname), std::move(*search), std::move(*hash)}));
}

// Every failure, including one from create(init), is reworded to quote the whole input.
Result<UrlPattern> UrlPattern::create(std::string_view input, std::optional<std::string_view> base_url) {
  auto invalid = [&](const std::string& why) {
    return make_error("invalid URL pattern \"" + std::string(input) + "\": " + why);
  };
  auto init = parse_constructor_string(input, base_url);
  if (!init) return invalid(init.error());
  // With no scheme in the string and no base URL there is nothing to resolve against, so this
  // fails before any compiling.
  if (!init->protocol && !base_url) return invalid("a relative pattern needs a base URL");
  auto pattern = create(*init);
  if (!pattern) return invalid(pattern.error());
  return pattern;
}

std::optional<UrlPattern::Groups> UrlPattern::exec(const Url& url) const {
  const Compiled& c = *compiled_;
  Groups groups;
  // Pairs each matched value with the group name at the same index; a miss stops here and the
  // partly filled Groups is dropped.
  auto match = [](const Component& component, const std::string& input, auto& out) {
    auto values = component.exec(input);
    if (!values) return false;
    for (std::size_t i = 0; i < values->size(); ++i) {
      out.emplace_back(component.names()[i], std::move((*values)[i]));
    }
    return true;
  };
  // Components are checked in URL order, and && stops at the first that does not match.
  if (match(c.protocol, url.protocol, groups.protocol) &&
      match(c.username, url.username, groups.username) &&
      match(c.password, url.password, groups.password) &&
      match(c.hostname, url.hostname, groups.hostname) && match(c.port, url.port, groups.port) &&
      match(c.pathname, url.pathname, groups.pathname) &&
      match(c.search, url.search, groups.search) && match(c.hash, url.hash, groups.hash)) {
    return groups;
  }
  return std::nullopt;
}

bool UrlPattern::test(const Url& url) const {
  const Compiled& c = *compiled_;
  return c.protocol.test(url.protocol) && c.username.test(url.username) &&
         c.password.test(url.password) && c.hostname.test(url.hostname) &&
         c.port.test(url.port) && c.pathname.test(url.pathname) && c.search.test(url.search) &&
         c.hash.test(url.hash);
}

bool UrlPattern::test(std::string_view url) const {
  auto parsed = parse_url(url);
  // A string that does not parse as a URL answers false rather than an error.
  return parsed.ok() && test(*parsed);
}

const std::string& UrlPattern::protocol() const { return compiled_->protocol.pattern_string(); }
const std::string& UrlPattern::username() const { return compiled_->username.pattern_string(); }
const std::string& UrlPattern::password() const { return compiled_->password.pattern_string(); }
const std::string& UrlPattern::hostname() const { return compiled_->hostname.pattern_string(); }
const std::string& UrlPattern::port() const { return compiled_->port.pattern_string(); }
const std::string& UrlPattern::pathname() const { return compiled_->pathname.pattern_string(); }
const std::string& UrlPattern::search() const { return compiled_->search.pattern_string(); }
const std::string& UrlPattern::hash() const { return compiled_->hash.pattern_string(); }

}  // namespace sorn::shell
