#include "os/glob_matcher.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace sorn::os {
namespace {

// A byte that is not part of well-formed UTF-8 stands for itself, above
// every code point, so that it matches only the same byte.
constexpr char32_t stray_byte_base = 0x110000;

std::u32string characters(std::string_view bytes) {
  std::u32string out;
  std::size_t i = 0;
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  auto continuation = [&](std::size_t at) { return at < bytes.size() && (byte(at) & 0xC0) == 0x80; };
  while (i < bytes.size()) {
    unsigned char lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2
                       : lead >= 0xE0 && lead <= 0xEF                ? 3
                       : lead >= 0xF0 && lead <= 0xF4                ? 4
                                                                     : 0;
    bool whole = length > 0;
    for (std::size_t k = 1; whole && k < length; ++k) whole = continuation(i + k);
    char32_t code = 0;
    if (whole) {
      code = length == 1 ? lead : lead & (0x7F >> length);
      for (std::size_t k = 1; k < length; ++k) code = code << 6 | (byte(i + k) & 0x3F);
      // Overlong forms, surrogates and values past U+10FFFF are not characters.
      static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
      whole = code >= smallest[length] && (code < 0xD800 || code > 0xDFFF) && code <= 0x10FFFF;
    }
    if (!whole) {
      out.push_back(stray_byte_base + lead);
      ++i;
      continue;
    }
    out.push_back(code);
    i += length;
  }
  return out;
}

bool in_class(std::u32string_view name, char32_t c) {
  if (c > 0x7F) return false;
  auto in = [&](char32_t low, char32_t high) { return c >= low && c <= high; };
  bool upper = in('A', 'Z'), lower = in('a', 'z'), digit = in('0', '9');
  bool graph = in(0x21, 0x7E);
  if (name == U"alpha") return upper || lower;
  if (name == U"upper") return upper;
  if (name == U"lower") return lower;
  if (name == U"digit") return digit;
  if (name == U"alnum") return upper || lower || digit;
  if (name == U"xdigit") return digit || in('a', 'f') || in('A', 'F');
  if (name == U"space") return c == ' ' || in('\t', '\r');
  if (name == U"blank") return c == ' ' || c == '\t';
  if (name == U"punct") return graph && !(upper || lower || digit);
  if (name == U"print") return in(0x20, 0x7E);
  if (name == U"graph") return graph;
  if (name == U"cntrl") return c < 0x20 || c == 0x7F;
  return false;
}

bool is_class_name(std::u32string_view name) {
  for (auto known : {U"alpha", U"upper", U"lower", U"digit", U"alnum", U"xdigit", U"space",
                     U"blank", U"punct", U"print", U"graph", U"cntrl"}) {
    if (name == known) return true;
  }
  return false;
}

// One bracket expression, read from the character after its "[".
class Bracket {
 public:
  // Reads the expression; answers the index after its "]", or nothing when
  // it is not closed (then the "[" is an ordinary character).
  std::optional<std::size_t> read(const std::u32string& p, std::size_t i) {
    if (i < p.size() && (p[i] == U'!' || p[i] == U'^')) {
      negated_ = true;
      ++i;
    }
    bool first = true;
    while (i < p.size()) {
      char32_t c = p[i];
      if (c == U']' && !first) return i + 1;
      first = false;
      char32_t low;
      if (c == U'[' && i + 1 < p.size() && p[i + 1] == U':') {
        auto close = p.find(U":]", i + 2);
        if (close != std::u32string::npos) {
          std::u32string name = p.substr(i + 2, close - i - 2);
          if (is_lower_ascii_word(name)) {
            // An unknown class name makes the whole pattern match nothing.
            if (!is_class_name(name)) invalid_ = true;
            classes_.push_back(name);
            i = close + 2;
            continue;
          }
        }
      }
      std::size_t next;
      if (!read_single(p, i, low, next)) return std::nullopt;
      i = next;
      // "a-z": a range, unless the "-" is the last character before "]".
      if (i + 1 < p.size() && p[i] == U'-' && p[i + 1] != U']') {
        char32_t high;
        if (!read_single(p, i + 1, high, next)) return std::nullopt;
        i = next;
        ranges_.push_back({low, high});
        continue;
      }
      ranges_.push_back({low, low});
    }
    return std::nullopt;
  }

  // Whether the pattern can match nothing at all, whatever the text.
  bool spoiled() const { return spoiled_; }

  bool matches(char32_t c) const {
    if (invalid_) return false;
    bool found = false;
    for (const auto& [low, high] : ranges_) found = found || (c >= low && c <= high);
    for (const auto& name : classes_) found = found || in_class(name, c);
    return found != negated_;
  }

 private:
  static bool is_lower_ascii_word(const std::u32string& name) {
    for (char32_t c : name) {
      if (c < U'a' || c > U'z') return false;
    }
    return true;
  }

  // One character of the expression: plain, escaped, "[=c=]" or "[.c.]".
  // Fails at the end of the pattern, and for a collating symbol that is not
  // one character (which spoils the whole pattern).
  bool read_single(const std::u32string& p, std::size_t i, char32_t& value, std::size_t& next) {
    if (i >= p.size()) return false;
    char32_t c = p[i];
    if (c == U'\\') {
      if (i + 1 >= p.size()) return false;
      value = p[i + 1];
      next = i + 2;
      return true;
    }
    // "[=c=]" stands for c; a "[=" not followed by such a form is an
    // ordinary "[".
    if (c == U'[' && i + 4 < p.size() && p[i + 1] == U'=' && p[i + 3] == U'=' &&
        p[i + 4] == U']') {
      value = p[i + 2];
      next = i + 5;
      return true;
    }
    // "[.c.]" stands for c. The C locale knows no longer collating
    // elements, and an unclosed one spoils the pattern.
    if (c == U'[' && i + 1 < p.size() && p[i + 1] == U'.') {
      auto close = p.find(U".]", i + 2);
      if (close != i + 3) {
        spoiled_ = true;
        return false;
      }
      value = p[i + 2];
      next = i + 5;
      return true;
    }
    value = c;
    next = i + 1;
    return true;
  }

  bool negated_ = false;
  bool invalid_ = false;
  bool spoiled_ = false;
  std::vector<std::pair<char32_t, char32_t>> ranges_;
  std::vector<std::u32string> classes_;
};

// A pattern read into single-character items and stars.
struct Item {
  enum class Kind { star, any, literal, bracket };
  explicit Item(Kind kind, char32_t literal = 0) : kind(kind), literal(literal) {}
  Kind kind;
  char32_t literal;
  Bracket bracket;
};

// Answers nothing for a pattern that can match nothing (a lone backslash at
// its end, a broken collating symbol).
std::optional<std::vector<Item>> compile(const std::u32string& p) {
  std::vector<Item> items;
  std::size_t i = 0;
  while (i < p.size()) {
    char32_t c = p[i];
    if (c == U'*') {
      items.emplace_back(Item::Kind::star);
      ++i;
    } else if (c == U'?') {
      items.emplace_back(Item::Kind::any);
      ++i;
    } else if (c == U'\\') {
      if (i + 1 >= p.size()) return std::nullopt;
      items.emplace_back(Item::Kind::literal, p[i + 1]);
      i += 2;
    } else if (c == U'[') {
      Item item(Item::Kind::bracket);
      auto end = item.bracket.read(p, i + 1);
      if (item.bracket.spoiled()) return std::nullopt;
      if (end) {
        items.push_back(std::move(item));
        i = *end;
      } else {
        items.emplace_back(Item::Kind::literal, U'[');
        ++i;
      }
    } else {
      items.emplace_back(Item::Kind::literal, c);
      ++i;
    }
  }
  return items;
}

bool matches_one(const Item& item, char32_t c) {
  switch (item.kind) {
    case Item::Kind::any: return true;
    case Item::Kind::literal: return item.literal == c;
    case Item::Kind::bracket: return item.bracket.matches(c);
    case Item::Kind::star: break;
  }
  return false;
}

}  // namespace

bool fnmatch_without_flags(std::string_view pattern, std::string_view text) {
  auto items = compile(characters(pattern));
  if (!items) return false;
  std::u32string s = characters(text);
  // Every item but a star takes exactly one character, so the last star
  // seen is the only one worth backtracking to.
  std::size_t item = 0, at = 0;
  std::optional<std::size_t> star_item, star_at;
  while (at < s.size()) {
    if (item < items->size() && (*items)[item].kind == Item::Kind::star) {
      star_item = ++item;
      star_at = at;
    } else if (item < items->size() && matches_one((*items)[item], s[at])) {
      ++item;
      ++at;
    } else if (star_item) {
      item = *star_item;
      at = ++*star_at;
    } else {
      return false;
    }
  }
  while (item < items->size() && (*items)[item].kind == Item::Kind::star) ++item;
  return item == items->size();
}

}  // namespace sorn::os
