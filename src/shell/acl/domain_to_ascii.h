#pragma once
// The URL standard's "domain to ASCII" for a host that is not strict:
// UTS #46 mapping and checks, non-ASCII labels written as punycode.

#include <optional>
#include <string>
#include <string_view>

namespace sorn::shell::url_detail {

// Maps a percent-decoded domain (UTF-8) to its ASCII form, or nothing when
// UTS #46 refuses it. ASCII domains without an "xn--" label are only
// lower-cased. The caller still checks the result for an empty string and
// for forbidden domain code points, which the mapping may produce ("＜" -> "<").
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace sorn::shell::url_detail
