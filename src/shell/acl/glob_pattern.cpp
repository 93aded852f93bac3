#include "shell/acl/glob_pattern.h"

#include <optional>
#include <string>

#include "os/glob.h"

namespace sorn::shell {

namespace {

// Index of the "]" that closes the bracket expression opening at `open`, or
// nothing when it is not closed.
std::optional<std::size_t> bracket_end(std::string_view source, std::size_t open) {
  std::size_t j = open + 1;
  if (j < source.size() && (source[j] == '!' || source[j] == '^')) ++j;
  if (j < source.size() && source[j] == ']') ++j;  // a leading "]" is literal
  while (j < source.size() && source[j] != ']') {
    if (source[j] == '\\') {
      j += 2;
    } else if (source[j] == '[' && j + 1 < source.size() &&
               (source[j + 1] == ':' || source[j + 1] == '.' || source[j + 1] == '=')) {
      // "[:alpha:]", "[.x.]" and "[=x=]" may hold a "]" of their own.
      auto close = source.find(std::string{source[j + 1], ']'}, j + 2);
      j = close == std::string_view::npos ? source.size() : close + 2;
    } else {
      ++j;
    }
  }
  if (j >= source.size()) return std::nullopt;
  return j;
}

Error invalid(std::string_view source, const char* why) {
  return make_error("invalid glob pattern \"" + std::string(source) + "\": " + why);
}

}  // namespace

Result<GlobPattern> GlobPattern::compile(std::string_view source) {
  // The matcher reads C strings, so a NUL byte would cut the pattern short.
  if (source.find('\0') != std::string_view::npos) return invalid(source, "embedded NUL byte");
  // The matcher quietly takes an unclosed "[" or a trailing "\" as literal text,
  // so the pattern would not mean what it says; it is refused instead.
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '\\') {
      if (++i == source.size()) return invalid(source, "trailing backslash");
    } else if (source[i] == '[') {
      auto end = bracket_end(source, i);
      if (!end) return invalid(source, "unterminated bracket expression");
      i = *end;
    }
  }
  return GlobPattern(std::string(source));
}

bool GlobPattern::matches(std::string_view label) const {
  // A label with a NUL byte could only be compared up to it: it matches nothing.
  if (label.find('\0') != std::string_view::npos) return false;
  return os::glob_matches(source_, std::string(label));
}

}  // namespace sorn::shell
