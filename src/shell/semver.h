#pragma once
// Semantic versions as SemVer 2.0.0 defines them, parsed strictly.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace sorn::shell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::vector<std::string> build;        // dot-separated identifiers

  std::string to_string() const;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// Fails with a message that names what is wrong with `text`.
Result<SemVer> parse_semver(std::string_view text);

}  // namespace sorn::shell
