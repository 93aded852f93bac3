#include "shell/acl/access.h"

#include <gtest/gtest.h>

#include <string>

namespace sorn::shell {
namespace {

struct OriginCase {
  const char* url;
  bool granted;
};

class BackendOrigins : public testing::TestWithParam<OriginCase> {
 protected:
  static void SetUpTestSuite() {
    for (const char* source : {"http://127.0.0.1:5001/*", "http://localhost:5001/*"}) {
      auto origin = parse_url_pattern(source);
      ASSERT_TRUE(origin.ok()) << origin.error();
      EXPECT_EQ(origin->source, source);
      origins_.push_back(std::move(*origin));
    }
  }
  static void TearDownTestSuite() { origins_.clear(); }

  static bool granted(const char* url) {
    for (const auto& origin : origins_) {
      if (origin.pattern->test(url)) return true;
    }
    return false;
  }

  static inline std::vector<RemoteOrigin> origins_;
};

TEST_P(BackendOrigins, GrantExactlyTheBackend) {
  EXPECT_EQ(granted(GetParam().url), GetParam().granted) << GetParam().url;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Urls, BackendOrigins, testing::Values(
  // The two backend origins, whatever their path, query or fragment.
  OriginCase{"http://127.0.0.1:5001", true},
  OriginCase{"http://127.0.0.1:5001/", true},
  OriginCase{"http://127.0.0.1:5001/a/b?x=1#f", true},
  OriginCase{"http://localhost:5001", true},
  OriginCase{"http://localhost:5001/", true},
  OriginCase{"http://localhost:5001/index.html?#", true},
  // Forms that the URL standard turns into the same origin.
  OriginCase{"HTTP://LOCALHOST:5001/", true},
  OriginCase{"http://2130706433:5001/", true},
  OriginCase{"http://0x7f.0.0.1:5001/", true},
  OriginCase{"http://127.0.0.1:05001/", true},
  OriginCase{"http:\\\\127.0.0.1:5001\\x", true},
  // Credentials do not change the origin; the patterns leave them open.
  OriginCase{"http://user@localhost:5001/", true},
  OriginCase{"http://user:pw@127.0.0.1:5001/", true},
  // Another port, scheme or host name.
  OriginCase{"http://127.0.0.1:5002/", false},
  OriginCase{"http://127.0.0.1/", false},
  OriginCase{"http://127.0.0.1:80/", false},
  OriginCase{"https://127.0.0.1:5001/", false},
  OriginCase{"https://localhost:5001/", false},
  OriginCase{"ws://localhost:5001/", false},
  OriginCase{"http://127.0.0.2:5001/", false},
  OriginCase{"http://[::1]:5001/", false},
  OriginCase{"http://[::ffff:127.0.0.1]:5001/", false},
  OriginCase{"http://localhost.:5001/", false},
  OriginCase{"http://sub.localhost:5001/", false},
  OriginCase{"http://localhost.evil.test:5001/", false},
  // Tricks with ports and user information.
  OriginCase{"http://127.0.0.1:5001.example.com/", false},
  OriginCase{"http://127.0.0.1:5001@example.com/", false},
  OriginCase{"http://localhost:5001@evil.test:5001/", false},
  // Other schemes and unparsable text.
  OriginCase{"app://localhost/index.html", false},
  OriginCase{"blob:http://127.0.0.1:5001/6c1b", false},
  OriginCase{"about:blank", false},
  OriginCase{"127.0.0.1:5001", false},
  OriginCase{"", false}
));
// clang-format on

TEST(ParseUrlPattern, WidensWhatThePatternLeavesOpen) {
  struct Case {
    const char* source;
    const char* pathname;
    const char* search;
    const char* hash;
  } cases[] = {
      {"http://127.0.0.1:5001/*", "/*", "*", "*"},
      {"http://127.0.0.1:5001", "*", "*", "*"},
      {"http://127.0.0.1:5001/", "*", "*", "*"},
      {"http://127.0.0.1:5001/?#", "*", "*", "*"},
      {"http://127.0.0.1:5001/app?x#y", "/app", "x", "y"},
      {"http://127.0.0.1:5001/app", "/app", "*", "*"},
  };
  for (const auto& c : cases) {
    auto origin = parse_url_pattern(c.source);
    ASSERT_TRUE(origin.ok()) << c.source << ": " << origin.error();
    EXPECT_EQ(origin->pattern->pathname(), c.pathname) << c.source;
    EXPECT_EQ(origin->pattern->search(), c.search) << c.source;
    EXPECT_EQ(origin->pattern->hash(), c.hash) << c.source;
    EXPECT_EQ(origin->pattern->port(), "5001") << c.source;
  }
  auto narrow = parse_url_pattern("http://127.0.0.1:5001/app?x#y");
  ASSERT_TRUE(narrow.ok());
  EXPECT_TRUE(narrow->pattern->test("http://127.0.0.1:5001/app?x#y"));
  EXPECT_FALSE(narrow->pattern->test("http://127.0.0.1:5001/app?z#y"));
  EXPECT_FALSE(narrow->pattern->test("http://127.0.0.1:5001/app?x"));
  EXPECT_FALSE(narrow->pattern->test("http://127.0.0.1:5001/other?x#y"));
}

TEST(ParseUrlPattern, FailsForInvalidPatterns) {
  for (const char* source : {"http://127.0.0.1:5001/(", "http://a b/", "/relative/*", "http://h:5x/"}) {
    auto origin = parse_url_pattern(source);
    ASSERT_FALSE(origin.ok()) << source;
    EXPECT_EQ(origin.error().find("invalid URL pattern \"" + std::string(source) + "\": "), 0u)
        << origin.error();
  }
}

TEST(InsertAllowedCommand, AnswersThePreviousList) {
  CommandAccessMap map;
  auto entry = [](const char* window) {
    AccessEntry e{LocalOrigin{}, {}, {}, std::nullopt};
    e.window_patterns.push_back(*glob_pattern_new(window));
    return e;
  };
  EXPECT_FALSE(insert_allowed_command(map, "plugin:app|name", {entry("main")}).has_value());
  EXPECT_FALSE(insert_allowed_command(map, "plugin:app|bundle_type", {entry("main")}).has_value());

  auto previous = insert_allowed_command(map, "plugin:app|name", {entry("other"), entry("x")});
  ASSERT_TRUE(previous.has_value());
  ASSERT_EQ(previous->size(), 1u);
  EXPECT_EQ(previous->front().window_patterns.front().source(), "main");
  ASSERT_EQ(map.at("plugin:app|name").size(), 2u);
  EXPECT_EQ(map.at("plugin:app|name").front().window_patterns.front().source(), "other");
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map.begin()->first, "plugin:app|bundle_type");  // byte order
}

}  // namespace
}  // namespace sorn::shell
