#pragma once
// The URL Pattern Standard's pattern parser: a component's pattern string
// becomes a list of parts, from which the regular expression and the
// normalised pattern string are generated.

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace sorn::shell::pattern_detail {

enum class PartType { fixed_text, regexp, segment_wildcard, full_wildcard };
enum class PartModifier { none, optional, zero_or_more, one_or_more };

struct Part {
  PartType type = PartType::fixed_text;
  std::string value;  // fixed text, or the regexp of a regexp part
  PartModifier modifier = PartModifier::none;
  std::string name;
  std::string prefix;
  std::string suffix;
};

// Delimiter and prefix are one ASCII character or empty.
struct PatternOptions {
  std::string delimiter;
  std::string prefix;
};

inline const PatternOptions default_options{};
inline const PatternOptions hostname_options{".", ""};
inline const PatternOptions pathname_options{"/", "/"};

// Canonicalises a piece of fixed text of one component.
using EncodingCallback = Result<std::string> (*)(std::string_view);

Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                               const PatternOptions& options,
                                               EncodingCallback encode);

struct RegexpAndNames {
  std::string regexp;
  std::vector<std::string> names;
};
RegexpAndNames generate_regexp(const std::vector<Part>& parts, const PatternOptions& options);

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options);

// Backslash before every character that has a meaning in a pattern string.
std::string escape_pattern_string(std::string_view input);

}  // namespace sorn::shell::pattern_detail
