/*
 * Checks that quoted_form wraps text in double quotes and escapes quotes, backslashes and control
 * characters, C1 controls included, while other non-ASCII characters pass through. It also checks,
 * on POSIX only, that quoted_path replaces bytes that are not UTF-8.
 */
#include "backend/quoted_path.h"

#include <gtest/gtest.h>

namespace sorn::backend {
namespace {

TEST(QuotedForm, EscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string text, quoted;
  };
  for (const Case& c : std::vector<Case>{
           {"/tmp/kavo-host-ready.txt", R"("/tmp/kavo-host-ready.txt")"},
           {R"(C:\Users\me)", R"("C:\\Users\\me")"},
           {"say \"hi\"", R"("say \"hi\"")"},
           {"a\nb\rc\td", R"("a\nb\rc\td")"},
           {std::string("nul\0", 4) + "\x1b\x7f", R"("nul\u{0}\u{1b}\u{7f}")"},
           {"c1 \u0085 kept: \u00e9 \u4e2d", "\"c1 \\u{85} kept: \u00e9 \u4e2d\""},
           {"", R"("")"},
       }) {
    EXPECT_EQ(quoted_form(c.text), c.quoted) << c.text;
  }
}

// POSIX paths are bytes; the Windows form's case is an unpaired surrogate.
#ifndef _WIN32
TEST(QuotedPath, ReplacesBytesThatAreNotUtf8) {
  EXPECT_EQ(quoted_path("/tmp/a\xff" "b"), "\"/tmp/a\uFFFDb\"");
}
#endif

}  // namespace
}  // namespace sorn::backend
