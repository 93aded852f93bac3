#pragma once
// One compiled URL-pattern component: its normalised pattern string and the
// regular expression, with group names, that it was compiled into.
// Immutable after compiling; matching is safe from any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/pattern_parser.h"
#include "result.h"

namespace sorn::shell::pattern_detail {

class Component {
 public:
  using GroupValues = std::vector<std::optional<std::string>>;

  static Result<Component> compile(std::string_view input, EncodingCallback encode,
                                   const PatternOptions& options);

  // Group values in the order of names(); nothing when `input` does not
  // match as a whole. A group that took no part in the match is nullopt.
  std::optional<GroupValues> exec(std::string_view input) const;
  // Whether `input` matches as a whole; takes no group values.
  bool test(std::string_view input) const;

  const std::string& pattern_string() const { return pattern_string_; }
  const std::string& regexp() const { return regexp_; }
  const std::vector<std::string>& names() const { return names_; }
  bool has_regexp_groups() const { return has_regexp_groups_; }

 private:
  struct Code;
  std::shared_ptr<const Code> code_;
  std::string pattern_string_;
  std::string regexp_;
  std::vector<std::string> names_;
  bool has_regexp_groups_ = false;
};

// Whether the protocol component matches one of the special schemes.
bool matches_special_scheme(const Component& protocol);

}  // namespace sorn::shell::pattern_detail
