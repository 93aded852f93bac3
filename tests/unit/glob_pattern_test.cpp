/*
 * Checks GlobPattern, which keeps a label pattern and matches labels against it. Patterns made
 * with glob_pattern_new must compile, keep their source text unchanged and match only whole
 * labels. GlobPattern::compile must refuse an embedded NUL byte, an unterminated bracket or a
 * trailing backslash, with an error that names the problem.
 */
#include "shell/acl/glob_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "shell/acl/access.h"

namespace sorn::shell {
namespace {

TEST(GlobPattern, MatchesLabels) {
  struct Case {
    const char* pattern;
    std::string_view label;
    bool matches;
  } cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "mai", false},
      {"main", "", false},
      {"main", std::string_view("main\0x", 6), false},
      {"*", "", true},
      {"*", "any-label", true},
      {"main-*", "main-1", true},
      {"main-*", "main", false},
      {"win?", "win1", true},
      {"win?", "win12", false},
      {"[a-c]x", "bx", true},
      {"[a-c]x", "dx", false},
      {"[!a]x", "bx", true},
      {"[]]", "]", true},
      {"[[:digit:]]", "7", true},
      {"a\\*", "a*", true},
      {"a\\*", "ab", false},
  };
  // The six-byte label "main\0x" must not match "main", so matching goes by the whole length and
  // not up to the first NUL.
  for (const auto& c : cases) {
    auto pattern = glob_pattern_new(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->source(), c.pattern);
    EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " against " << c.label;
  }
}

// "[]" counts as unterminated because a "]" right after "[" is a member, as the "[]]" row shows,
// not the end of the bracket.
TEST(GlobPattern, RejectsPatternsFnmatchCannotUse) {
  struct Case {
    std::string_view pattern;
    const char* message_part;
  } cases[] = {
      {std::string_view("ma\0in", 5), "embedded NUL byte"},
      {"[abc", "unterminated bracket expression"},
      {"[]", "unterminated bracket expression"},
      {"[[:alpha:]", "unterminated bracket expression"},
      {"a\\", "trailing backslash"},
  };
  for (const auto& c : cases) {
    auto pattern = GlobPattern::compile(c.pattern);
    ASSERT_FALSE(pattern.ok()) << c.pattern;
    EXPECT_NE(pattern.error().find(c.message_part), std::string::npos) << pattern.error();
  }
}

}  // namespace
}  // namespace sorn::shell
