/*
 * Turns a component's pattern string into a list of parts, and the parts back into a regular
 * expression and a normalised pattern string. parse_pattern_string tokenizes strictly and hands
 * the tokens to PatternParser, which walks them once and gathers adjacent fixed text into one
 * pending piece. That piece is canonicalised by the component's encoding callback when a group or
 * the end interrupts it. generate_regexp gives each non-fixed part one capturing group, in the
 * same order as the names it returns. generate_pattern_string writes the parts back in short form,
 * adding braces or backslashes where the bare text would read back differently, and both
 * generators need the options the parts were parsed with.
 */
#include "shell/acl/pattern_parser.h"

#include <algorithm>
#include <optional>

#include "shell/acl/pattern_tokenizer.h"

namespace sorn::shell::pattern_detail {

namespace {

// Regexp of "*"; a part whose regexp is exactly this text is stored as a full wildcard with an
// empty value.
constexpr std::string_view full_wildcard_regexp = ".*";

// Backslash before each regexp metacharacter, "/" included, so fixed text, prefixes, suffixes and
// the delimiter match literally.
std::string escape_regexp_string(std::string_view input) {
  std::string out;
  for (char c : input) {
    if (std::string_view(".+*?^${}()[]|/\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

// One or more characters other than the delimiter, as few as possible: "[^\/]+?" with pathname
// options, and "[^]+?" with an empty delimiter, which under the component's compile options is any
// character.
std::string segment_wildcard_regexp(const PatternOptions& options) {
  return "[^" + escape_regexp_string(options.delimiter) + "]+?";
}

const char* modifier_text(PartModifier modifier) {
  switch (modifier) {
    case PartModifier::optional: return "?";
    case PartModifier::zero_or_more: return "*";
    case PartModifier::one_or_more: return "+";
    case PartModifier::none: break;
  }
  return "";
}

// Answers 0 for empty or malformed text; 0 is not a valid name code point, so callers then add no
// grouping or escape.
char32_t first_code_point(std::string_view text) {
  auto decoded = decode_utf8(text);
  return decoded.ok() && !decoded->empty() ? decoded->front() : 0;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Relies on the tokenizer's last token being of type end: try_consume reads tokens_[index_] with
// no bounds check, and only the end branch of run() consumes that token. Fixed text collects in
// pending_fixed_value_ and becomes a part only when a group follows or the pattern ends, so "ab\c"
// yields one fixed-text part.
class PatternParser {
 public:
  PatternParser(std::vector<Token> tokens, const PatternOptions& options, EncodingCallback encode)
      : tokens_(std::move(tokens)), options_(options), encode_(encode),
        segment_wildcard_(segment_wildcard_regexp(options)) {}

  Result<std::vector<Part>> run() {
    while (index_ < tokens_.size()) {
      // Each iteration tries, in order: an optional character, then a name and/or a regexp or "*",
      // then plain text, then a "{...}" group, and otherwise only the end may follow.
      const Token* char_token = try_consume(TokenType::character);
      const Token* name_token = try_consume(TokenType::name);
      // After a name only a regexp counts, so ":a*" is the name a with a "*" modifier, while "*"
      // with no name is a full wildcard.
      const Token* regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
      if (name_token || regexp_or_wildcard) {
        std::string prefix = char_token ? char_token->value : "";
        // A character before a group is its prefix only if it equals the options' prefix: with
        // pathname options "/:id" gives a part with prefix "/", but "x:id" gives fixed text "x"
        // and a part without one. With an empty options prefix no character qualifies.
        if (!prefix.empty() && prefix != options_.prefix) {
          pending_fixed_value_ += prefix;
          prefix.clear();
        }
        // Pending text goes out before the part so parts stay in pattern order.
        if (!flush_pending_fixed_value()) return failure();
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, "", modifier)) return failure();
        continue;
      }
      const Token* fixed = char_token ? char_token : try_consume(TokenType::escaped_character);
      if (fixed) {
        pending_fixed_value_ += fixed->value;
        continue;
      }
      // Inside braces the text before the name is the prefix whatever character it is, and every
      // piece may be absent.
      if (try_consume(TokenType::open)) {
        std::string prefix = consume_text();
        name_token = try_consume(TokenType::name);
        regexp_or_wildcard = try_consume_regexp_or_wildcard(name_token);
        std::string suffix = consume_text();
        if (!consume_required(TokenType::close, "\"}\"")) return failure();
        const Token* modifier = try_consume_modifier();
        if (!add_part(prefix, name_token, regexp_or_wildcard, suffix, modifier)) return failure();
        continue;
      }
      // Any other token here fails as a missing end, such as a "}" with no "{", or a modifier with
      // nothing before it: "?a" gives "expected end of pattern at byte 0".
      if (!flush_pending_fixed_value()) return failure();
      if (!consume_required(TokenType::end, "end of pattern")) return failure();
    }
    return std::move(parts_);
  }

 private:
  Result<std::vector<Part>> failure() { return make_error(error_); }

  const Token* try_consume(TokenType type) {
    const Token& next = tokens_[index_];
    if (next.type != type) return nullptr;
    ++index_;
    return &next;
  }

  const Token* try_consume_modifier() {
    const Token* token = try_consume(TokenType::other_modifier);
    return token ? token : try_consume(TokenType::asterisk);
  }

  const Token* try_consume_regexp_or_wildcard(const Token* name_token) {
    const Token* token = try_consume(TokenType::regexp);
    if (!name_token && !token) token = try_consume(TokenType::asterisk);
    return token;
  }

  bool consume_required(TokenType type, const char* what) {
    if (try_consume(type)) return true;
    // The byte offset comes from the token, so it points into the original pattern string.
    error_ = std::string("expected ") + what + " at byte " + std::to_string(tokens_[index_].index);
    return false;
  }

  std::string consume_text() {
    std::string result;
    for (;;) {
      const Token* token = try_consume(TokenType::character);
      if (!token) token = try_consume(TokenType::escaped_character);
      if (!token) return result;
      result += token->value;
    }
  }

  // Runs the component's callback and keeps its message in error_ for run() to return.
  std::optional<std::string> encode(std::string_view value) {
    auto encoded = encode_(value);
    if (!encoded) {
      error_ = encoded.error();
      return std::nullopt;
    }
    return std::move(*encoded);
  }

  bool flush_pending_fixed_value() {
    if (pending_fixed_value_.empty()) return true;
    auto encoded = encode(pending_fixed_value_);
    if (!encoded) return false;
    pending_fixed_value_.clear();
    parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), PartModifier::none, "", "", ""});
    return true;
  }

  bool add_part(const std::string& prefix, const Token* name_token,
                const Token* regexp_or_wildcard, const std::string& suffix,
                const Token* modifier_token) {
    PartModifier modifier = PartModifier::none;
    if (modifier_token) {
      modifier = modifier_token->value == "?"   ? PartModifier::optional
                 : modifier_token->value == "*" ? PartModifier::zero_or_more
                                                : PartModifier::one_or_more;
    }
    // A plain-text group with no modifier, like "{abc}", means the same as "abc" and joins the
    // pending text.
    if (!name_token && !regexp_or_wildcard && modifier == PartModifier::none) {
      pending_fixed_value_ += prefix;
      return true;
    }
    if (!flush_pending_fixed_value()) return false;
    if (!name_token && !regexp_or_wildcard) {
      // A group of fixed text with a modifier, like "{abc}?".
      if (prefix.empty()) return true;
      auto encoded = encode(prefix);
      if (!encoded) return false;
      parts_.push_back(Part{PartType::fixed_text, std::move(*encoded), modifier, "", "", ""});
      return true;
    }
    // A name alone gets the segment wildcard, and "*" gets the full wildcard.
    std::string regexp_value;
    if (!regexp_or_wildcard) {
      regexp_value = segment_wildcard_;
    } else if (regexp_or_wildcard->type == TokenType::asterisk) {
      regexp_value = full_wildcard_regexp;
    } else {
      regexp_value = regexp_or_wildcard->value;
    }
    // A regexp spelled exactly like a wildcard is stored as that wildcard, so with pathname
    // options ":a" and ":a([^\/]+?)" give the same part and are written back the same way.
    PartType type = PartType::regexp;
    if (regexp_value == segment_wildcard_) {
      type = PartType::segment_wildcard;
      regexp_value.clear();
    } else if (regexp_value == full_wildcard_regexp) {
      type = PartType::full_wildcard;
      regexp_value.clear();
    }
    // Unnamed groups are numbered from 0 in order; a written name cannot start with a digit, so
    // the two kinds never clash, and generate_pattern_string tells them apart by the first
    // character.
    std::string name;
    if (name_token) {
      name = name_token->value;
    } else {
      name = std::to_string(next_numeric_name_++);
    }
    // Fixed-text parts have an empty name, which no group name can equal.
    if (std::any_of(parts_.begin(), parts_.end(), [&](const Part& p) { return p.name == name; })) {
      error_ = "duplicate group name \"" + name + "\"";
      return false;
    }
    // Prefix and suffix are canonicalised on their own, apart from neighbouring fixed text.
    auto encoded_prefix = encode(prefix);
    if (!encoded_prefix) return false;
    auto encoded_suffix = encode(suffix);
    if (!encoded_suffix) return false;
    parts_.push_back(Part{type, std::move(regexp_value), modifier, std::move(name),
                          std::move(*encoded_prefix), std::move(*encoded_suffix)});
    return true;
  }

  std::vector<Token> tokens_;
  // Held by reference, so the options must outlive the parser; parse_pattern_string uses it only
  // as a temporary.
  const PatternOptions& options_;
  EncodingCallback encode_;
  // Precomputed so add_part can spot a regexp that is just the segment wildcard.
  const std::string segment_wildcard_;
  std::vector<Part> parts_;
  std::string pending_fixed_value_;
  std::size_t index_ = 0;
  unsigned next_numeric_name_ = 0;
  std::string error_;
};

}  // namespace

// Letters are not escaped, so a letter right after a name still needs the grouping or backslash
// that generate_pattern_string adds.
std::string escape_pattern_string(std::string_view input) {
  std::string out;
  for (char c : input) {
    if (std::string_view("+*?:{}()\\").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

Result<std::vector<Part>> parse_pattern_string(std::string_view input,
                                               const PatternOptions& options,
                                               EncodingCallback encode) {
  // Strict, so any tokenizer error fails the parse and the parser never sees an invalid_character
  // token.
  auto tokens = tokenize(input, TokenizePolicy::strict);
  if (!tokens) return Error{tokens.error()};
  return PatternParser(std::move(*tokens), options, encode).run();
}

RegexpAndNames generate_regexp(const std::vector<Part>& parts, const PatternOptions& options) {
  // Anchored at both ends, so a component matches only as a whole.
  RegexpAndNames out{"^", {}};
  std::string& result = out.regexp;
  for (const Part& part : parts) {
    const std::string modifier = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_regexp_string(part.value);
      } else {
        result += "(?:" + escape_regexp_string(part.value) + ")" + modifier;
      }
      continue;
    }
    // Each non-fixed part adds exactly one capturing group and one name, in order;
    // Component::compile refuses a regexp whose capture count differs from the names.
    out.names.push_back(part.name);
    std::string regexp_value = part.value;
    if (part.type == PartType::segment_wildcard) {
      regexp_value = segment_wildcard_regexp(options);
    } else if (part.type == PartType::full_wildcard) {
      regexp_value = full_wildcard_regexp;
    }
    // An optional group keeps its modifier outside the capture, while a repeated group captures
    // all its repetitions at once.
    const bool single = part.modifier == PartModifier::none || part.modifier == PartModifier::optional;
    if (part.prefix.empty() && part.suffix.empty()) {
      if (single) {
        result += "(" + regexp_value + ")" + modifier;
      } else {
        // With no prefix or suffix, "+" gives "((?:re)+)", so the one capture holds every
        // repetition together.
        result += "((?:" + regexp_value + ")" + modifier + ")";
      }
      continue;
    }
    const std::string prefix = escape_regexp_string(part.prefix);
    const std::string suffix = escape_regexp_string(part.suffix);
    if (single) {
      result += "(?:" + prefix + "(" + regexp_value + ")" + suffix + ")" + modifier;
      continue;
    }
    // A repeated group with affixes captures its repetitions joined by suffix and prefix. With
    // pathname options "/:a+" gives "(?:\/((?:[^\/]+?)(?:\/(?:[^\/]+?))*))", and "/x/y" yields a =
    // "x/y". "+" adds no text, since the outer group is required once.
    result += "(?:" + prefix + "((?:" + regexp_value + ")(?:" + suffix + prefix + "(?:" +
              regexp_value + "))*)" + suffix + ")";
    // For "*" the whole prefixed group may also be absent.
    if (part.modifier == PartModifier::zero_or_more) result += "?";
  }
  result += "$";
  return out;
}

std::string generate_pattern_string(const std::vector<Part>& parts, const PatternOptions& options) {
  std::string result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    const Part* previous = i > 0 ? &parts[i - 1] : nullptr;
    const Part* next = i + 1 < parts.size() ? &parts[i + 1] : nullptr;
    const std::string modifier = modifier_text(part.modifier);
    if (part.type == PartType::fixed_text) {
      if (part.modifier == PartModifier::none) {
        result += escape_pattern_string(part.value);
      } else {
        result.append("{").append(escape_pattern_string(part.value)).append("}").append(modifier);
      }
      continue;
    }
    // Numbered names start with a digit and are never written out.
    const bool custom_name = !is_ascii_digit(part.name[0]);
    // Braces are needed for a suffix, or for a prefix the parser would not take as one without
    // braces.
    bool needs_grouping =
        !part.suffix.empty() || (!part.prefix.empty() && part.prefix != options.prefix);
    // A bare ":a" followed by a name character would absorb it (":a" then "b" reads back as
    // ":ab"). Followed by an unnamed regexp or wildcard, it would take that as its own regexp;
    // either way ":a" is braced.
    if (!needs_grouping && custom_name && part.type == PartType::segment_wildcard &&
        part.modifier == PartModifier::none && next && next->prefix.empty() &&
        next->suffix.empty()) {
      if (next->type == PartType::fixed_text) {
        needs_grouping = is_valid_name_code_point(first_code_point(next->value), false);
      } else {
        needs_grouping = is_ascii_digit(next->name[0]);
      }
    }
    // Under pathname options, fixed "/" followed by a part without prefix would read back as that
    // part's prefix, so "/{:a}" is written instead of "/:a".
    if (!needs_grouping && part.prefix.empty() && previous &&
        previous->type == PartType::fixed_text && !previous->value.empty() &&
        !options.prefix.empty() && previous->value.back() == options.prefix[0]) {
      needs_grouping = true;
    }
    if (needs_grouping) result += "{";
    result += escape_pattern_string(part.prefix);
    if (custom_name) result.append(":").append(part.name);
    if (part.type == PartType::regexp) {
      result.append("(").append(part.value).append(")");
    } else if (part.type == PartType::segment_wildcard && !custom_name) {
      result.append("(").append(segment_wildcard_regexp(options)).append(")");
    } else if (part.type == PartType::full_wildcard) {
      // An unnamed full wildcard is "*" unless it follows an unbraced group with no modifier,
      // where "*" would read back as that group's modifier; then "(.*)" is written. A named one is
      // always ":name(.*)".
      if (!custom_name && (!previous || previous->type == PartType::fixed_text ||
                           previous->modifier != PartModifier::none || needs_grouping ||
                           !part.prefix.empty())) {
        result += "*";
      } else {
        result.append("(").append(full_wildcard_regexp).append(")");
      }
    }
    // A suffix starting with a name character would extend the name, so a backslash goes first:
    // ":a" with suffix "b" becomes "{:a\b}".
    if (part.type == PartType::segment_wildcard && custom_name && !part.suffix.empty() &&
        is_valid_name_code_point(first_code_point(part.suffix), false)) {
      result += "\\";
    }
    result += escape_pattern_string(part.suffix);
    if (needs_grouping) result += "}";
    result += modifier;
  }
  return result;
}

}  // namespace sorn::shell::pattern_detail
