/*
 * Parses a version strictly by cutting the build metadata at the first '+', then the pre-release
 * at the first '-' of what remains, then splitting the core into three numbers; each part gives
 * its own reason for a failure. to_string joins the parts back with the same separators.
 */
#include "shell/semver.h"

#include <charconv>

namespace sorn::shell {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view text) {
  for (char c : text)
    if (!is_digit(c)) return false;
  return true;
}

// Splits at every `separator`, keeping empty pieces so that callers reject them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (std::size_t start = 0;;) {
    std::size_t end = text.find(separator, start);
    // Example: "1..2" gives "1", "" and "2"; a text with no separator gives itself as one piece.
    pieces.push_back(text.substr(start, end - start));
    if (end == std::string_view::npos) return pieces;
    start = end + 1;
  }
}

// Answers an empty text when `piece` is a valid numeric identifier, else why not.
std::string check_number(std::string_view piece, std::string_view what, std::uint64_t& out) {
  if (piece.empty()) return std::string(what) + " is empty";
  if (!all_digits(piece)) return std::string(what) + " is not a number";
  // "0" is allowed, "007" is not.
  if (piece.size() > 1 && piece[0] == '0') return std::string(what) + " has a leading zero";
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), out);
  // from_chars reports a value above 18446744073709551615 as out of range.
  if (error != std::errc{} || end != piece.data() + piece.size())
    return std::string(what) + " is too large";
  return {};
}

std::string check_identifiers(std::string_view text, std::string_view what, bool is_pre_release,
                              std::vector<std::string>& out) {
  for (std::string_view piece : split(text, '.')) {
    if (piece.empty()) return "empty " + std::string(what) + " identifier";
    // Only ASCII letters, digits and '-' pass, so "rc_1" is refused.
    for (char c : piece)
      if (!is_identifier_char(c)) return "invalid character in " + std::string(what);
    // Numeric pre-release identifiers compare as numbers, so they must be canonical.
    if (is_pre_release && piece.size() > 1 && piece[0] == '0' && all_digits(piece))
      return "leading zero in numeric " + std::string(what) + " identifier";
    out.emplace_back(piece);
  }
  return {};
}

std::string join(const std::vector<std::string>& pieces) {
  std::string text;
  for (const auto& piece : pieces) {
    if (!text.empty()) text += '.';
    text += piece;
  }
  return text;
}

}  // namespace

std::string SemVer::to_string() const {
  std::string text =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  // Empty lists add no separator, so a version without pre-release or build prints as its core
  // alone.
  if (!pre_release.empty()) text += '-' + join(pre_release);
  if (!build.empty()) text += '+' + join(build);
  return text;
}

Result<SemVer> parse_semver(std::string_view text) {
  // Every failure message quotes the whole input text, not just the part that failed.
  auto fail = [&](const std::string& reason) -> Result<SemVer> {
    return make_error("invalid semantic version \"" + std::string(text) + "\": " + reason);
  };

  SemVer version;
  std::string_view rest = text;
  // The version core holds no '+' or '-', so the first of each starts its part.
  if (std::size_t plus = rest.find('+'); plus != std::string_view::npos) {
    if (auto why = check_identifiers(rest.substr(plus + 1), "build metadata", false, version.build);
        !why.empty())
      return fail(why);
    // Example: "1.0.0-rc.1+exp-2" gives the build ["exp-2"], leaving "1.0.0-rc.1"; the '-' inside
    // the build never reaches the pre-release search.
    rest = rest.substr(0, plus);
  }
  if (std::size_t dash = rest.find('-'); dash != std::string_view::npos) {
    if (auto why = check_identifiers(rest.substr(dash + 1), "pre-release", true,
                                     version.pre_release);
        !why.empty())
      return fail(why);
    rest = rest.substr(0, dash);
  }

  auto core = split(rest, '.');
  if (core.size() != 3) return fail("expected major.minor.patch");
  const std::string_view names[] = {"major version", "minor version", "patch version"};
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i)
    if (auto why = check_number(core[i], names[i], *fields[i]); !why.empty()) return fail(why);
  return version;
}

}  // namespace sorn::shell
