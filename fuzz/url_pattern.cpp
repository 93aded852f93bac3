// The URL-pattern parser and matcher: a pattern from the input, compiled
// from its constructor string (optionally against a base URL), then tested
// against a URL from the input. Matching a string and matching its parsed
// URL agree, and exec matches exactly when test does.

#include <cstdint>
#include <optional>
#include <string_view>

#include "fuzz_check.h"
#include "shell/acl/url_pattern.h"

namespace {

using sorn::fuzz::require;
using sorn::fuzz::take_line;

}  // namespace

// Lines: the pattern, the URL to match, and optionally a base URL.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view pattern_text = take_line(rest);
  const std::string_view url_text = take_line(rest);
  std::optional<std::string_view> base;
  if (!rest.empty()) base = take_line(rest);

  (void)sorn::shell::parse_constructor_string(pattern_text, base);
  auto pattern = sorn::shell::UrlPattern::create(pattern_text, base);
  if (!pattern) return 0;

  // Its own normalised components go through the init-dictionary path. The
  // standard's normalisation is not idempotent in corners (a protocol
  // written in capitals keeps its default port, an escaped `\[` host comes
  // back as `[`), so the result need only come without a fault.
  sorn::shell::UrlPatternInit init;
  init.protocol = pattern->protocol() + ":";
  init.username = pattern->username();
  init.password = pattern->password();
  init.hostname = pattern->hostname();
  init.port = pattern->port();
  init.pathname = pattern->pathname();
  init.search = "?" + pattern->search();
  init.hash = "#" + pattern->hash();
  (void)sorn::shell::UrlPattern::create(init);

  auto url = sorn::shell::parse_url(url_text);
  const bool matches_text = pattern->test(url_text);
  if (!url) {
    require(!matches_text, "a URL that does not parse matches nothing");
    return 0;
  }
  const bool matches = pattern->test(*url);
  require(matches == matches_text, "matching the text and its URL agree");
  require(pattern->exec(*url).has_value() == matches, "exec matches when test does");
  return 0;
}
