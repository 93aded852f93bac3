// The system's glob matching (fnmatch on POSIX, the portable matcher on
// Windows) and the portable matcher itself, on one table; on POSIX the
// portable matcher is also held against fnmatch on many generated patterns.

#include "os/glob_matcher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "os/glob.h"

#ifndef _WIN32
#include <fnmatch.h>
#endif

namespace sorn::os {
namespace {

// One row of the shared table: pattern, text and whether the text should match.
struct GlobCase {
  std::string pattern, text;
  bool matches;
};

// No flags are set, so "/" and a leading "." are ordinary characters; "[c-a]" is a reversed range
// and matches nothing; a lone or unclosed "[" is taken literally; a trailing backslash matches
// nothing; an unknown class matches nothing.
const GlobCase glob_cases[] = {
    {"main", "main", true},
    {"main", "Main", false},
    {"", "", true},
    {"", "a", false},
    {"*", "", true},
    {"*", "a/b/.c", true},
    {"a*b*c", "aXbYbZc", true},
    {"a*b*c", "aXbYbZ", false},
    {"**a", "bba", true},
    {"?", "", false},
    {"?", "/", true},
    {"?a", ".a", true},
    {"[abc]", "b", true},
    {"[abc]", "d", false},
    {"[!abc]", "d", true},
    {"[^abc]", "a", false},
    {"[a-c]x", "bx", true},
    {"[c-a]", "b", false},
    {"[]a]", "]", true},
    {"[!]a]", "]", false},
    {"[a-]", "-", true},
    {"[-a]", "-", true},
    {"[\\]]", "]", true},
    {"[\\!a]", "!", true},
    {"[[:digit:]]", "7", true},
    {"[[:alpha:][:digit:]]", "z", true},
    {"[![:space:]]", " ", false},
    {"[[:upper:]]", "a", false},
    {"[[:punct:]]", "_", true},
    {"[[:xdigit:]]x", "Fx", true},
    {"[[:nope:]]", "a", false},
    {"[[=a=]]", "a", true},
    {"[[.-.]]", "-", true},
    {"[[]", "[", true},
    {"[", "[", true},
    {"a[", "a[", true},
    {"a\\*", "a*", true},
    {"a\\*", "ab", false},
    {"\\a", "a", true},
    {"a\\", "a\\", false},
    {"a\\", "a", false},
    {"a/b", "a/b", true},
};

// Each row is checked twice: against the system's matcher and against the portable one.
TEST(GlobMatches, FollowsFnmatchWithoutFlags) {
  for (const GlobCase& c : glob_cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.text), c.matches) << c.pattern << " against " << c.text;
    EXPECT_EQ(fnmatch_without_flags(c.pattern, c.text), c.matches)
        << c.pattern << " against " << c.text;
  }
}

TEST(GlobMatcher, MatchesUtf8TextCharacterByCharacter) {
  // é is two bytes in UTF-8, yet "?" takes it as one character.
  EXPECT_TRUE(fnmatch_without_flags("?", "\u00e9"));
  EXPECT_TRUE(fnmatch_without_flags("[\u00e0-\u00ff]", "\u00e9"));
  EXPECT_TRUE(fnmatch_without_flags("*\u4e2d", "ab\u4e2d"));
  // Bytes that are not UTF-8 match only themselves.
  EXPECT_TRUE(fnmatch_without_flags("a\xff", "a\xff"));
  EXPECT_FALSE(fnmatch_without_flags("a\xff", "a\xfe"));
  EXPECT_TRUE(fnmatch_without_flags("a?", "a\xff"));
}

#ifndef _WIN32
TEST(GlobMatcher, AgreesWithFnmatchOnGeneratedPatterns) {
  // A fixed seed makes each run try the same 20000 pairs, so a failure can be repeated.
  std::mt19937 random(20240611);
  const std::string pattern_alphabet = "ab*?[]!^-\\:/";
  const std::string text_alphabet = "ab]-\\[!^:/*?";
  // The second class lacks its closing bracket, so half-formed classes are compared too.
  const char* classes[] = {"[[:alpha:]]", "[[:digit:]", "[![:punct:]]"};
  for (int round = 0; round < 20000; ++round) {
    std::string pattern, text;
    for (int i = static_cast<int>(random() % 8); i > 0; --i) {
      pattern += pattern_alphabet[random() % pattern_alphabet.size()];
    }
    // One round in eight inserts one of the classes at a random place in the pattern.
    if (random() % 8 == 0) pattern.insert(random() % (pattern.size() + 1), classes[random() % 3]);
    for (int i = static_cast<int>(random() % 5); i > 0; --i) {
      text += text_alphabet[random() % text_alphabet.size()];
    }
    // ASSERT stops at the first disagreement and prints the pair.
    ASSERT_EQ(fnmatch_without_flags(pattern, text), ::fnmatch(pattern.c_str(), text.c_str(), 0) == 0)
        << "pattern " << pattern << " text " << text;
  }
}
#endif

}  // namespace
}  // namespace sorn::os
