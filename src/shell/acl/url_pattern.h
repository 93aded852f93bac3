#pragma once
// URL patterns as the WHATWG URL Pattern Standard defines them: a pattern
// string per component, each compiled once into a regular expression with
// its group names.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/url.h"
#include "result.h"

namespace sorn::shell {

// A URLPatternInit dictionary: a component that is absent is unset.
struct UrlPatternInit {
  std::optional<std::string> protocol, username, password, hostname, port,
      pathname, search, hash, base_url;
};

// The standard's "parse a constructor string" (with an optional base URL).
Result<UrlPatternInit> parse_constructor_string(std::string_view input,
                                                std::optional<std::string_view> base_url = {});

class UrlPattern {
 public:
  struct Groups {
    std::vector<std::pair<std::string, std::optional<std::string>>> protocol, username, password,
        hostname, port, pathname, search, hash;
  };

  // The standard's "create" from an init dictionary: unset components
  // become "*" (or come from base_url), each component is compiled.
  static Result<UrlPattern> create(const UrlPatternInit& init);
  // new URLPattern(input[, baseURL]) for a constructor string.
  static Result<UrlPattern> create(std::string_view input,
                                   std::optional<std::string_view> base_url = {});

  bool test(const Url& url) const;
  bool test(std::string_view url) const;  // false when `url` does not parse
  std::optional<Groups> exec(const Url& url) const;

  // The normalised pattern string of each component.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;

  ~UrlPattern();
  UrlPattern(UrlPattern&&) noexcept;
  UrlPattern& operator=(UrlPattern&&) noexcept;

 private:
  struct Compiled;
  explicit UrlPattern(std::unique_ptr<Compiled> compiled);
  std::unique_ptr<Compiled> compiled_;
};

}  // namespace sorn::shell
