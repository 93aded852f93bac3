/*
 * Checks parse_semver and SemVer::to_string. Every valid version must parse into major, minor,
 * patch, pre-release and build parts and print back to the same text. Every invalid one must fail
 * with an error that quotes the input and names the problem, and the cases trace the edges of the
 * numeric fields and the identifier rules.
 */
#include "shell/semver.h"

#include <gtest/gtest.h>

namespace sorn::shell {
namespace {

struct ValidCase {
  std::string text;
  SemVer expected;
};

TEST(SemVerTest, ParsesValidVersionsAndWritesThemBack) {
  // The last case uses 2^64 − 1, the largest unsigned 64-bit value, as major; one more is refused
  // as too large in the next test.
  const ValidCase cases[] = {
      {"1.1.0", {1, 1, 0, {}, {}}},
      {"0.0.0", {0, 0, 0, {}, {}}},
      {"10.20.30", {10, 20, 30, {}, {}}},
      {"1.0.0-alpha.1", {1, 0, 0, {"alpha", "1"}, {}}},
      {"1.0.0+build.5", {1, 0, 0, {}, {"build", "5"}}},
      {"1.0.0-0.3.7", {1, 0, 0, {"0", "3", "7"}, {}}},
      {"1.0.0-x.7.z.92", {1, 0, 0, {"x", "7", "z", "92"}, {}}},
      {"1.0.0-x-y-z.--", {1, 0, 0, {"x-y-z", "--"}, {}}},
      {"1.0.0-0A.is.legal", {1, 0, 0, {"0A", "is", "legal"}, {}}},
      // Build metadata may have leading zeros; only pre-release numbers may not.
      {"1.0.0-alpha+001", {1, 0, 0, {"alpha"}, {"001"}}},
      {"1.0.0+21AF26D3----117B344092BD", {1, 0, 0, {}, {"21AF26D3----117B344092BD"}}},
      {"18446744073709551615.0.0", {18446744073709551615u, 0, 0, {}, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_semver(c.text);
    // SCOPED_TRACE names the failing text, and the ASSERT stops that case before a failed result
    // is dereferenced.
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_EQ(*parsed, c.expected);
    EXPECT_EQ(parsed->to_string(), c.text);
  }
}

struct InvalidCase {
  std::string text;
  std::string reason;  // part of the message that says what is wrong
};

TEST(SemVerTest, RejectsInvalidVersionsSayingWhy) {
  // Numeric parts are read in the order major, minor, patch. A leading space or "v" is therefore
  // blamed on major, and a trailing space on patch, since it falls inside that field.
  const InvalidCase cases[] = {
      {"", "major.minor.patch"},
      {"1.1", "major.minor.patch"},
      {"1.1.0.0", "major.minor.patch"},
      {"1..0", "minor version is empty"},
      {"01.1.0", "major version has a leading zero"},
      {"1.01.0", "minor version has a leading zero"},
      {"1.1.00", "patch version has a leading zero"},
      {"1.1.0-01", "leading zero"},
      {"1.1.0-", "empty pre-release"},
      {"1.1.0+", "empty build metadata"},
      {"1.1.0-a..b", "empty pre-release"},
      {"1.1.0+a..b", "empty build metadata"},
      {"1.1.0-alpha+", "empty build metadata"},
      {"1.1.0+a+b", "invalid character in build metadata"},
      {"1.1.0-a_b", "invalid character in pre-release"},
      {"1.1.0-\xC3\xA9", "invalid character in pre-release"},
      {" 1.1.0", "major version is not a number"},
      {"1.1.0 ", "patch version is not a number"},
      {"v1.1.0", "major version is not a number"},
      {"+1.1.0", "major.minor.patch"},
      {"18446744073709551616.0.0", "major version is too large"},
      {"1.99999999999999999999999.0", "minor version is too large"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_semver(c.text);
    ASSERT_FALSE(parsed.ok());
    // The message must quote the whole input in double quotes and contain the reason; only
    // substrings are compared, so wording around them may differ.
    EXPECT_NE(parsed.error().find("\"" + c.text + "\""), std::string::npos) << parsed.error();
    EXPECT_NE(parsed.error().find(c.reason), std::string::npos) << parsed.error();
  }
}

}  // namespace
}  // namespace sorn::shell
