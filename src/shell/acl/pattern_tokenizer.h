#pragma once
// The URL Pattern Standard's tokenizer: splits a pattern string into the
// tokens that the pattern parser and the constructor-string parser read.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace sorn::shell::pattern_detail {

enum class TokenType {
  open,            // "{"
  close,           // "}"
  regexp,          // "(...)", value without the parentheses
  name,            // ":name", value without the colon
  character,
  escaped_character,
  other_modifier,  // "?" or "+"
  asterisk,
  end,
  invalid_character,
};

struct Token {
  TokenType type;
  std::size_t index;  // byte offset of the token in the input
  std::string value;
};

// Strict fails on the first malformed piece; lenient turns it into an
// invalid_character token, as the constructor-string parser needs.
enum class TokenizePolicy { strict, lenient };

Result<std::vector<Token>> tokenize(std::string_view input, TokenizePolicy policy);

// Whether `c` may appear in a group name (`first`: as its first character).
bool is_valid_name_code_point(char32_t c, bool first);

// Decodes UTF-8; fails for malformed input and for a NUL character, which
// no pattern has a use for.
Result<std::u32string> decode_utf8(std::string_view input);
void append_utf8(std::string& out, char32_t c);

}  // namespace sorn::shell::pattern_detail
