/*
 * Checks is_valid_utf8 and make_valid_utf8 against a table of byte strings, with one parameterised
 * test per case named by its name field. The expected repairs show that each byte of a bad or
 * truncated sequence becomes its own replacement character: for example, overlong C0 AF becomes
 * two of them and a four-byte value above U+10FFFF becomes four. NUL bytes pass through as
 * ordinary ASCII.
 */
#include "os/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace sorn::os {
namespace {

struct Case {
  const char* name;
  std::string bytes;
  bool valid;
  std::string repaired;
};

class Utf8Test : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8Test, ChecksAndRepairs) {
  const Case& c = GetParam();
  EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  EXPECT_EQ(make_valid_utf8(c.bytes), c.repaired);
  // The round trip catches a repair whose output would still fail validation.
  EXPECT_TRUE(is_valid_utf8(make_valid_utf8(c.bytes)));
}

// The UTF-8 encoding of U+FFFD, the Unicode replacement character.
const std::string replacement = "\xEF\xBF\xBD";

INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Test,
    ::testing::Values(
        Case{"Empty", "", true, ""},
        Case{"AsciiWithNul", std::string("a\0b", 3), true, std::string("a\0b", 3)},
        Case{"TwoThreeFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true,
             "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
        Case{"LoneContinuation", "a\x80z", false, "a" + replacement + "z"},
        Case{"OverlongSlash", "\xC0\xAF", false, replacement + replacement},
        Case{"OverlongThreeByte", "\xE0\x80\xAF", false, replacement + replacement + replacement},
        Case{"Surrogate", "\xED\xA0\x80", false, replacement + replacement + replacement},
        Case{"AboveUnicode", "\xF4\x90\x80\x80", false,
             replacement + replacement + replacement + replacement},
        Case{"TruncatedAtEnd", "ok\xE2\x82", false, "ok" + replacement + replacement},
        Case{"Utf16ByteOrderMark", std::string("\xFF\xFEh\x00", 4), false,
             replacement + replacement + std::string("h\0", 2)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorn::os
