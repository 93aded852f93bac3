// The URL parser on any text, alone or against a base parsed from the same
// input: a URL that parses serialises to printable ASCII, and its
// serialisation parses back to the same URL.

#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "shell/acl/url.h"

namespace {

using sorn::fuzz::require;
using sorn::shell::Url;

bool same(const Url& a, const Url& b) {
  return a.protocol == b.protocol && a.username == b.username && a.password == b.password &&
         a.hostname == b.hostname && a.port == b.port && a.pathname == b.pathname &&
         a.search == b.search && a.hash == b.hash && a.has_host == b.has_host &&
         a.has_query == b.has_query && a.has_hash == b.has_hash && a.opaque_path == b.opaque_path;
}

void check_round_trip(const Url& url) {
  const std::string href = sorn::shell::serialize_url(url);
  for (unsigned char c : href) require(c >= 0x20 && c < 0x7f, "a serialisation is printable ASCII");
  auto again = sorn::shell::parse_url(href);
  require(again.ok(), "a serialisation parses");
  require(same(*again, url), "a serialisation parses to the same URL");
  require(sorn::shell::serialize_url(*again) == href, "serialising is stable");
}

}  // namespace

// The first byte picks the form: even, the rest is one absolute URL; odd,
// the rest is a base URL, a NUL byte and a URL read against that base.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool with_base = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  if (!with_base) {
    if (auto url = sorn::shell::parse_url(rest)) check_round_trip(*url);
    return 0;
  }
  const std::size_t split = rest.find('\0');
  const std::string_view base_text = rest.substr(0, split);
  const std::string_view input = split == std::string_view::npos ? "" : rest.substr(split + 1);
  auto base = sorn::shell::parse_url(base_text);
  if (!base) return 0;
  check_round_trip(*base);
  if (auto url = sorn::shell::parse_url(input, &*base)) check_round_trip(*url);
  return 0;
}
