#pragma once
// The URL standard's host parser: domains, IPv4 and IPv6 addresses and the
// opaque hosts of non-special schemes, each answered in serialised form.

#include <optional>
#include <string>
#include <string_view>

namespace sorn::shell::url_detail {

// Answers the serialised host (IPv6 in brackets), or nothing on failure.
// Domains come out in their ASCII form ("faß.example" -> "xn--fa-hia.example").
std::optional<std::string> parse_host(std::string_view input, bool is_opaque);

}  // namespace sorn::shell::url_detail
