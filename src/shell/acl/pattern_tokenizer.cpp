/*
 * Splits a pattern string into tokens for the pattern parser, working on code points but recording
 * each token's start as a byte offset into the original text. decode_utf8 first refuses malformed
 * UTF-8 and NUL, then the main loop classifies one code point at a time, scanning ahead for names
 * and parenthesised regexps. Beyond ASCII, name characters are checked against the Unicode
 * ID_Start and ID_Continue properties through small PCRE2 expressions. Under the strict policy the
 * first error stops tokenizing and is returned. Otherwise the failing construct's first code point
 * becomes an invalid_character token and scanning goes on.
 */
#include "shell/acl/pattern_tokenizer.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace sorn::shell::pattern_detail {

namespace {

// Tests one non-ASCII code point against a Unicode property class.
class PropertyClass {
 public:
  // Anchored at both ends, so only one whole code point can match.
  explicit PropertyClass(const char* pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern), PCRE2_ZERO_TERMINATED, PCRE2_UTF,
                          &error, &offset, nullptr);
  }
  ~PropertyClass() { pcre2_code_free(code_); }
  PropertyClass(const PropertyClass&) = delete;
  PropertyClass& operator=(const PropertyClass&) = delete;

  // The code point is encoded as UTF-8 and matched; a positive return is a match.
  bool contains(char32_t c) const {
    std::string text;
    append_utf8(text, c);
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    int rc = pcre2_match(code_, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0, 0,
                         data, nullptr);
    pcre2_match_data_free(data);
    return rc > 0;
  }

 private:
  pcre2_code* code_ = nullptr;
};

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string position_text(std::size_t index) { return " at position " + std::to_string(index); }

}  // namespace

// ASCII letters, "$" and "_" are always allowed, and digits only after the first character. Beyond
// ASCII the first code point needs ID_Start, and later ones ID_Continue or U+200C/U+200D. Each
// property class is compiled on first use and kept.
bool is_valid_name_code_point(char32_t c, bool first) {
  if (c == '$' || c == '_' || is_ascii_alpha(c)) return true;
  if (c < 0x80) return !first && c >= '0' && c <= '9';
  if (first) {
    static const PropertyClass id_start("^\\p{ID_Start}$");
    return id_start.contains(c);
  }
  static const PropertyClass id_continue("^\\p{ID_Continue}$");
  return c == 0x200C || c == 0x200D || id_continue.contains(c);
}

Result<std::u32string> decode_utf8(std::string_view input) {
  std::u32string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size();) {
    auto byte = static_cast<unsigned char>(input[i]);
    // Length from the lead byte: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a stray
    // continuation byte or a byte of 0xF8 or above gives 0.
    int length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xE ? 3 : (byte >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > input.size()) return make_error("invalid UTF-8 in pattern");
    // 0x7F >> length keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t c = length == 1 ? byte : byte & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(input[i + k]);
      if ((next & 0xC0) != 0x80) return make_error("invalid UTF-8 in pattern");
      c = (c << 6) | (next & 0x3F);
    }
    // Refuses overlong forms, values above U+10FFFF and surrogates; "\xC0\x80" decodes to 0, below
    // the two-byte minimum 0x80, and fails.
    static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < smallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      return make_error("invalid UTF-8 in pattern");
    }
    if (c == 0) return make_error("NUL character in pattern");
    out += c;
    i += length;
  }
  return out;
}

// Expects a value no greater than U+10FFFF, as decode_utf8 produces.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

Result<std::vector<Token>> tokenize(std::string_view text, TokenizePolicy policy) {
  auto decoded = decode_utf8(text);
  if (!decoded) return Error{decoded.error()};
  const std::u32string& input = *decoded;
  const std::size_t length = input.size();

  // Byte offset of each code point, so tokens can point into `text`.
  std::vector<std::size_t> offsets;
  // One entry per code point plus one past the end, so the end token's offset is the byte length
  // of `text`; lengths recomputed from the values agree with the input because overlong forms were
  // refused.
  offsets.reserve(length + 1);
  for (std::size_t i = 0, at = 0; i <= length; ++i) {
    offsets.push_back(at);
    if (i < length) at += input[i] < 0x80 ? 1 : input[i] < 0x800 ? 2 : input[i] < 0x10000 ? 3 : 4;
  }

  std::vector<Token> tokens;
  // `index` is the first code point of the token being read, and `next_index` is one past
  // `code_point`, the last code point read.
  std::size_t index = 0, next_index = 0;
  char32_t code_point = 0;
  std::string error;

  auto get_next = [&] { code_point = input[next_index++]; };
  auto seek_and_get_next = [&](std::size_t at) {
    next_index = at;
    get_next();
  };
  auto add_token = [&](TokenType type, std::size_t next_position, std::size_t value_position,
                       std::size_t value_length) {
    std::string value;
    for (std::size_t i = value_position; i < value_position + value_length; ++i) {
      append_utf8(value, input[i]);
    }
    // The offset is that of `index`, the token start, even when the value starts later, as an
    // escaped character's value omits the backslash.
    tokens.push_back(Token{type, offsets[index], std::move(value)});
    index = next_position;
  };
  auto add_default_length = [&](TokenType type, std::size_t next_position, std::size_t value_position) {
    add_token(type, next_position, value_position, next_position - value_position);
  };
  auto add_default = [&](TokenType type) { add_default_length(type, next_index, index); };
  // Answers false when the policy is strict; the message is kept in `error`.
  auto tokenizing_error = [&](std::size_t next_position, std::size_t value_position,
                              const char* what) {
    // The position counts code points, not bytes.
    if (policy == TokenizePolicy::strict) {
      error = std::string(what) + position_text(index);
      return false;
    }
    // Only the construct's first code point becomes the token, since the callers pass the position
    // just after it, and scanning resumes there.
    add_default_length(TokenType::invalid_character, next_position, value_position);
    return true;
  };

  while (index < length) {
    seek_and_get_next(index);
    if (code_point == '*') {
      add_default(TokenType::asterisk);
    } else if (code_point == '+' || code_point == '?') {
      add_default(TokenType::other_modifier);
    } else if (code_point == '\\') {
      // A backslash as the last code point has nothing to escape.
      if (index == length - 1) {
        if (!tokenizing_error(next_index, index, "trailing escape character")) break;
        continue;
      }
      std::size_t escaped_index = next_index;
      get_next();
      // The token spans both code points, but its value is only the escaped one.
      add_default_length(TokenType::escaped_character, next_index, escaped_index);
    } else if (code_point == '{') {
      add_default(TokenType::open);
    } else if (code_point == '}') {
      add_default(TokenType::close);
    } else if (code_point == ':') {
      // The name runs to the first code point that cannot continue it: ":a1b-" gives "a1b", and
      // ":1" has no name because a digit cannot start one.
      std::size_t name_position = next_index;
      const std::size_t name_start = name_position;
      while (name_position < length) {
        seek_and_get_next(name_position);
        if (!is_valid_name_code_point(code_point, name_position == name_start)) break;
        name_position = next_index;
      }
      if (name_position <= name_start) {
        if (!tokenizing_error(name_start, index, "missing group name")) break;
        continue;
      }
      add_default_length(TokenType::name, name_position, name_start);
    } else if (code_point == '(') {
      // Scans to the matching ")" by counting nested parentheses, and keeps the text between the
      // outer pair.
      int depth = 1;
      std::size_t regexp_position = next_index;
      const std::size_t regexp_start = regexp_position;
      const char* failure = nullptr;
      while (regexp_position < length) {
        seek_and_get_next(regexp_position);
        if (code_point >= 0x80) {
          failure = "non-ASCII character in regexp group";
          break;
        }
        // generate_regexp puts this text right after an opening parenthesis, where a leading "?"
        // would change what that group means.
        if (regexp_position == regexp_start && code_point == '?') {
          failure = "regexp group starts with \"?\"";
          break;
        }
        // An escaped code point is skipped, so "\)" neither closes nor opens a group.
        if (code_point == '\\') {
          if (regexp_position == length - 1) {
            failure = "trailing escape character in regexp group";
            break;
          }
          get_next();
          if (code_point >= 0x80) {
            failure = "non-ASCII character in regexp group";
            break;
          }
          regexp_position = next_index;
          continue;
        }
        if (code_point == ')') {
          if (--depth == 0) {
            regexp_position = next_index;
            break;
          }
        } else if (code_point == '(') {
          // A nested group must start with "?", as "(?:" does; the code point after "(" is only
          // peeked at and then read again as usual.
          ++depth;
          if (regexp_position == length - 1) {
            failure = "unterminated regexp group";
            break;
          }
          std::size_t temporary_position = next_index;
          get_next();
          if (code_point != '?') {
            failure = "capturing group inside a regexp group";
            break;
          }
          next_index = temporary_position;
        }
        regexp_position = next_index;
      }
      if (!failure && depth != 0) failure = "unterminated regexp group";
      // regexp_position is one past the closing ")": for "(ab)" at 0 the start is 1, the position
      // 4 and the length 2; "()" gives 0.
      if (!failure && regexp_position - regexp_start - 1 == 0) failure = "empty regexp group";
      if (failure) {
        if (!tokenizing_error(regexp_start, index, failure)) break;
        continue;
      }
      add_token(TokenType::regexp, regexp_position, regexp_start, regexp_position - regexp_start - 1);
    } else {
      add_default(TokenType::character);
    }
  }
  if (!error.empty()) return make_error(std::move(error));
  // The end token has an empty value and the byte length of `text` as its offset; the parser
  // relies on it as the last token.
  add_default_length(TokenType::end, index, index);
  return tokens;
}

}  // namespace sorn::shell::pattern_detail
