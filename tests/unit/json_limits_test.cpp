/*
 * Checks json_nesting_exceeds on raw JSON text. Brackets inside strings are not counted, and that
 * includes strings holding escaped quotes. A depth equal to the limit does not exceed it.
 */
#include "shell/json_limits.h"

#include <gtest/gtest.h>

#include <string>

namespace sorn::shell {
namespace {

TEST(JsonNesting, CountsBracketsOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t limit;
    bool exceeds;
  } cases[] = {
      {"{}", 1, false},
      {"{\"a\":[]}", 1, true},
      {"{\"a\":[]}", 2, false},
      {"[[],[],[]]", 2, false},
      {"\"[[[[\"", 0, false},
      {R"({"a":"\"[[[["})", 1, false},
      {R"({"a":"\\"}[[)", 1, true},
      {std::string(200, '['), 128, true},
      {std::string(128, '[') + std::string(128, ']'), 128, false},
      {"]]]][", 1, false},
  };
  // 200 opening brackets pass a limit of 128, while 128 matched pairs stay within it.
  for (const auto& c : cases) {
    EXPECT_EQ(json_nesting_exceeds(c.text, c.limit), c.exceeds) << c.text << " limit " << c.limit;
  }
}

}  // namespace
}  // namespace sorn::shell
