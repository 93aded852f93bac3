#pragma once
// Glob patterns for window and web-view labels, matched without flags.

#include <string>
#include <string_view>

#include "result.h"

namespace sorn::shell {

class GlobPattern {
 public:
  // Fails for a pattern fnmatch cannot use (an unterminated bracket
  // expression, an embedded NUL byte).
  static Result<GlobPattern> compile(std::string_view source);

  bool matches(std::string_view label) const;
  const std::string& source() const { return source_; }

 private:
  explicit GlobPattern(std::string source) : source_(std::move(source)) {}
  std::string source_;
};

}  // namespace sorn::shell
