#pragma once
// Canonicalisation of the fixed text of each URL-pattern component, so that
// a pattern is written in the same form as the parsed URLs it is matched
// against. Each runs one state of the URL parser on a dummy URL record.

#include <string>
#include <string_view>

#include "result.h"

namespace sorn::shell::pattern_detail {

Result<std::string> canonicalize_protocol(std::string_view value);
Result<std::string> canonicalize_username(std::string_view value);
Result<std::string> canonicalize_password(std::string_view value);
Result<std::string> canonicalize_hostname(std::string_view value);
Result<std::string> canonicalize_ipv6_hostname(std::string_view value);
Result<std::string> canonicalize_port(std::string_view value);
Result<std::string> canonicalize_pathname(std::string_view value);
Result<std::string> canonicalize_opaque_pathname(std::string_view value);
Result<std::string> canonicalize_search(std::string_view value);
Result<std::string> canonicalize_hash(std::string_view value);

}  // namespace sorn::shell::pattern_detail
