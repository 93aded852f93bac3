#include "shell/acl/url_pattern.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace sorn::shell {
namespace {

using Opt = std::optional<std::string>;
const Opt unset;

struct ConstructorCase {
  const char* input;
  Opt protocol, username, password, hostname, port, pathname, search, hash;
};

TEST(ParseConstructorString, SplitsIntoComponentPatterns) {
  // clang-format off
  const ConstructorCase cases[] = {
    {"http://127.0.0.1:5001/*", "http", unset, unset, "127.0.0.1", "5001", "/*", unset, unset},
    {"http://localhost:5001", "http", unset, unset, "localhost", "5001", unset, unset, unset},
    // A host without a port stands for the default port only.
    {"https://example.com", "https", unset, unset, "example.com", "", unset, unset, unset},
    {"https://user\\:pass@host:8080/p?q#h", "https", "user", "pass", "host", "8080", "/p", "q", "h"},
    // Unescaped, ":pass" is a named group of the username.
    {"https://user:pass@host", "https", "user:pass", unset, "host", "", unset, unset, unset},
    {"https://host#h", "https", unset, unset, "host", "", "/", "", "h"},
    {"https://host?q", "https", unset, unset, "host", "", "/", "q", unset},
    {"http{s}?://host/*", "http{s}?", unset, unset, "host", "", "/*", unset, unset},
    {"https://[\\:\\:1]:8080/", "https", unset, unset, "[\\:\\:1]", "8080", "/", unset, unset},
    {"https://host/:id?", "https", unset, unset, "host", "", "/:id?", unset, unset},
    {"https://host/(a|b)?x", "https", unset, unset, "host", "", "/(a|b)?x", unset, unset},
    {"app://localhost/index.html", "app", unset, unset, "localhost", "", "/index.html", unset, unset},
    {"mailto:*@example.com", "mailto", unset, unset, "", "", "*@example.com", unset, unset},
    // "?" after a group or wildcard is its modifier, not the search.
    {"https://host/*?q", "https", unset, unset, "host", "", "/*?q", unset, unset},
    {"https://host/*\\?q", "https", unset, unset, "host", "", "/*", "q", unset},
    {"/books/:id", unset, unset, unset, unset, unset, "/books/:id", unset, unset},
    {"?q=1", unset, unset, unset, unset, unset, unset, "q=1", unset},
    {"#top", unset, unset, unset, unset, unset, unset, unset, "top"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto init = parse_constructor_string(c.input);
    ASSERT_TRUE(init.ok()) << c.input << ": " << init.error();
    EXPECT_EQ(init->protocol, c.protocol) << c.input;
    EXPECT_EQ(init->username, c.username) << c.input;
    EXPECT_EQ(init->password, c.password) << c.input;
    EXPECT_EQ(init->hostname, c.hostname) << c.input;
    EXPECT_EQ(init->port, c.port) << c.input;
    EXPECT_EQ(init->pathname, c.pathname) << c.input;
    EXPECT_EQ(init->search, c.search) << c.input;
    EXPECT_EQ(init->hash, c.hash) << c.input;
  }
}

struct NormalisedCase {
  const char* input;
  const char* protocol;
  const char* hostname;
  const char* port;
  const char* pathname;
  const char* search;
  const char* hash;
};

TEST(UrlPatternCreate, CanonicalisesEachComponent) {
  // clang-format off
  const NormalisedCase cases[] = {
    {"http://127.0.0.1:5001/*", "http", "127.0.0.1", "5001", "/*", "*", "*"},
    {"HTTP://LocalHost:5001/*", "http", "localhost", "5001", "/*", "*", "*"},
    {"http://0x7f.1:5001/*", "http", "127.0.0.1", "5001", "/*", "*", "*"},
    {"https://h:443/a/./b/../c", "https", "h", "", "/a/c", "*", "*"},
    {"http://h:443/", "http", "h", "443", "/", "*", "*"},
    {"https://h/a b?c d#e f", "https", "h", "", "/a%20b", "c%20d", "e%20f"},
    {"https://h/:id(\\d+)", "https", "h", "", "/:id(\\d+)", "*", "*"},
    {"https://h/{foo/}?bar", "https", "h", "", "/{foo/}?bar", "*", "*"},
    {"https://h/:a-:b", "https", "h", "", "/:a-:b", "*", "*"},
    {"https://h/(\\d+)", "https", "h", "", "/(\\d+)", "*", "*"},
    {"https://h/{:a}x", "https", "h", "", "/{:a}x", "*", "*"},
    {"https://h/a\\:b", "https", "h", "", "/a\\:b", "*", "*"},
    // A dot segment in the fixed text after a group can climb out of it.
    {"https://h/(x)z/..", "https", "h", "", "/(x)", "*", "*"},
    {"https://h/:a(x)z/../y", "https", "h", "", "/:a(x)", "*", "*"},
    {"https://[\\:\\:AB]/", "https", "[\\:\\:ab]", "", "/", "*", "*"},
    {"https://*.example.com", "https", "*.example.com", "", "*", "*", "*"},
    {"app://localhost/*", "app", "localhost", "", "/*", "*", "*"},
    // Hostnames outside ASCII are written in their ASCII form.
    {"https://faß.example/*", "https", "xn--fa-hia.example", "", "/*", "*", "*"},
    {"https://*.Ｇｏ.com", "https", "*.go.com", "", "*", "*", "*"},
    {"https://XN--FA-HIA.example", "https", "xn--fa-hia.example", "", "*", "*", "*"},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto pattern = UrlPattern::create(c.input);
    ASSERT_TRUE(pattern.ok()) << c.input << ": " << pattern.error();
    EXPECT_EQ(pattern->protocol(), c.protocol) << c.input;
    EXPECT_EQ(pattern->username(), "*") << c.input;
    EXPECT_EQ(pattern->password(), "*") << c.input;
    EXPECT_EQ(pattern->hostname(), c.hostname) << c.input;
    EXPECT_EQ(pattern->port(), c.port) << c.input;
    EXPECT_EQ(pattern->pathname(), c.pathname) << c.input;
    EXPECT_EQ(pattern->search(), c.search) << c.input;
    EXPECT_EQ(pattern->hash(), c.hash) << c.input;
  }
}

TEST(UrlPatternCreate, ResolvesRelativePatternsAgainstBase) {
  auto pattern = UrlPattern::create(":id", "https://h.test/books/list?x#y");
  ASSERT_TRUE(pattern.ok()) << pattern.error();
  EXPECT_EQ(pattern->protocol(), "https");
  EXPECT_EQ(pattern->hostname(), "h.test");
  EXPECT_EQ(pattern->pathname(), "/books/:id");
  EXPECT_EQ(pattern->search(), "*");
  EXPECT_TRUE(pattern->test("https://h.test/books/42"));
  EXPECT_FALSE(pattern->test("https://h.test/42"));
  EXPECT_FALSE(pattern->test("https://other.test/42"));

  EXPECT_FALSE(UrlPattern::create("/books/:id").ok());  // relative without a base
  EXPECT_FALSE(UrlPattern::create("/x", "not a url").ok());
}

struct MatchCase {
  const char* pattern;
  const char* url;
  bool matches;
};

TEST(UrlPatternTest, MatchesTheStandardsSyntax) {
  // clang-format off
  const MatchCase cases[] = {
    // Named groups take one path segment.
    {"https://h/books/:id", "https://h/books/42", true},
    {"https://h/books/:id", "https://h/books/42/x", false},
    {"https://h/books/:id", "https://h/books/", false},
    // Regexp groups.
    {"https://h/books/:id(\\d+)", "https://h/books/123", true},
    {"https://h/books/:id(\\d+)", "https://h/books/12a", false},
    {"https://h/(a|b)", "https://h/b", true},
    {"https://h/(a|b)", "https://h/c", false},
    // Modifiers on groups; the "/" before a group is its prefix.
    {"https://h/foo/:p?", "https://h/foo", true},
    {"https://h/foo/:p?", "https://h/foo/x", true},
    {"https://h/foo/:p?", "https://h/foo/x/y", false},
    {"https://h/foo/:p*", "https://h/foo", true},
    {"https://h/foo/:p*", "https://h/foo/x/y", true},
    {"https://h/foo/:p+", "https://h/foo", false},
    {"https://h/foo/:p+", "https://h/foo/x/y", true},
    // Optional groups.
    {"https://h/{foo/}?bar", "https://h/bar", true},
    {"https://h/{foo/}?bar", "https://h/foo/bar", true},
    {"https://h/{foo/}?bar", "https://h/foobar", false},
    {"https://h/books{/old}?", "https://h/books/old", true},
    {"https://h/books{/old}?", "https://h/books/new", false},
    // Wildcards match across segments.
    {"https://h/*.png", "https://h/a/b.png", true},
    {"https://h/*.png", "https://h/a/b.jpg", false},
    // Escapes make pattern characters literal.
    {"https://h/a\\:b", "https://h/a:b", true},
    {"https://h/a\\:b", "https://h/a:c", false},
    {"https://h/\\*", "https://h/*", true},
    {"https://h/\\*", "https://h/x", false},
    {"https://h/a\\+", "https://h/a+", true},
    {"https://h/a\\+", "https://h/aa", false},
    // Regexp characters in fixed text are literal.
    {"https://h/a.b", "https://h/axb", false},
    {"https://h/a.b", "https://h/a.b", true},
    // Hostnames: a group stops at ".", a wildcard does not.
    {"https://:sub.example.com", "https://a.example.com/", true},
    {"https://:sub.example.com", "https://a.b.example.com/", false},
    {"https://*.example.com", "https://a.b.example.com/x", true},
    {"https://*.example.com", "https://example.com/", false},
    {"https://*.example.com", "https://evil-example.com/", false},
    // Protocol groups and default ports.
    {"http{s}?://h/*", "http://h/x", true},
    {"http{s}?://h/*", "https://h/x", true},
    {"http{s}?://h/*", "ftp://h/x", false},
    {"(https?)://h/*", "https://h/", true},
    {"https://h:443/*", "https://h/x", true},
    {"https://h:443/*", "https://h:443/x", true},
    {"https://h/*", "https://h:8443/x", false},
    // Paths and hosts are case sensitive after canonicalisation.
    {"https://h/Foo", "https://h/foo", false},
    {"https://H/foo", "https://h/foo", true},
    // Search and hash components.
    {"https://h/x?q=:v", "https://h/x?q=1", true},
    {"https://h/x?q=:v", "https://h/x?r=1", false},
    {"https://h/*#top", "https://h/x#top", true},
    {"https://h/*#top", "https://h/x", false},
    // Non-special schemes match their path as one string.
    {"app://localhost/*", "app://localhost/index.html", true},
    {"app://localhost/*", "app://localhost2/index.html", false},
    {"mailto:*@example.com", "mailto:a@example.com", true},
    {"mailto:*@example.com", "mailto:a@example.org", false},
    // Hosts outside ASCII match by their ASCII form, either way round.
    {"https://xn--fa-hia.example/*", "https://faß.example/x", true},
    {"https://faß.example/*", "https://xn--fa-hia.example/x", true},
    {"https://faß.example/*", "https://FASS.example/x", false},
    {"https://go.com/*", "https://Ｇｏ.com/", true},
    {"https://*.faß.example", "https://a.b.FAß.example/", true},
    {"https://:sub.faß.example", "https://ä.faß.example/", true},
    // An unparsable URL matches nothing.
    {"*://*/*", "http://a b/", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    auto pattern = UrlPattern::create(c.pattern);
    ASSERT_TRUE(pattern.ok()) << c.pattern << ": " << pattern.error();
    EXPECT_EQ(pattern->test(c.url), c.matches) << c.pattern << " against " << c.url;
  }
}

TEST(UrlPatternExec, AnswersGroupValues) {
  auto pattern = UrlPattern::create("http{s}?://:sub.example.com/users/:id(\\d+)/:tab?/*");
  ASSERT_TRUE(pattern.ok()) << pattern.error();

  auto url = parse_url("https://api.example.com/users/42/a/b");
  ASSERT_TRUE(url.ok());
  auto groups = pattern->exec(*url);
  ASSERT_TRUE(groups.has_value());
  using Groups = std::vector<std::pair<std::string, std::optional<std::string>>>;
  EXPECT_EQ(groups->protocol, Groups{});
  EXPECT_EQ(groups->hostname, (Groups{{"sub", "api"}}));
  EXPECT_EQ(groups->pathname, (Groups{{"id", "42"}, {"tab", "a"}, {"0", "b"}}));
  EXPECT_EQ(groups->search, (Groups{{"0", ""}}));

  // An optional group that takes no part in the match has no value.
  url = parse_url("http://api.example.com/users/42");
  ASSERT_TRUE(url.ok());
  EXPECT_FALSE(pattern->exec(*url).has_value());  // "/*" needs the slash
  url = parse_url("http://api.example.com/users/42/");
  groups = pattern->exec(*url);
  ASSERT_TRUE(groups.has_value());
  EXPECT_EQ(groups->pathname, (Groups{{"id", "42"}, {"tab", std::nullopt}, {"0", ""}}));

  url = parse_url("https://api.example.com/users/x/a");
  EXPECT_FALSE(pattern->exec(*url).has_value());
}

TEST(UrlPatternCreate, RejectsInvalidPatternsWithAMessage) {
  struct Case {
    std::string_view pathname;
    const char* message_part;
  } path_cases[] = {
      {"/:id/:id", "duplicate group name \"id\""},
      {"/(", "unterminated regexp group"},
      {"/()", "empty regexp group"},
      {"/(?:a)", "regexp group starts with \"?\""},
      {"/((a))", "capturing group inside a regexp group"},
      {"/(a(?<x>b))", "capturing group inside a regexp group"},
      {"/(é)", "non-ASCII character in regexp group"},
      {"/([a)", "invalid regular expression"},
      {"/{a", "expected \"}\""},
      {"/a}", "expected end of pattern"},
      {"/a\\", "trailing escape character"},
      {"/:", "missing group name"},
      {std::string_view("/a\0", 3), "NUL character"},
      {"/\xff", "invalid UTF-8"},
  };
  for (const auto& c : path_cases) {
    UrlPatternInit init;
    init.protocol = "https";
    init.pathname = std::string(c.pathname);
    auto pattern = UrlPattern::create(init);
    ASSERT_FALSE(pattern.ok()) << c.pathname;
    EXPECT_NE(pattern.error().find(c.message_part), std::string::npos)
        << c.pathname << ": " << pattern.error();
  }

  struct StringCase {
    const char* pattern;
    const char* message_part;
  } string_cases[] = {
      {"https://h:80x/", "invalid port"},
      {"https://h:99999/", "invalid port"},
      {"https://a b/", "invalid hostname"},
      {"https://xn--a.example/", "invalid hostname"},
      {"https://a＜b.example/", "invalid hostname"},
      {"ht tp://h/", "invalid protocol"},
      {"https://h/(", "unterminated regexp group"},
  };
  for (const auto& c : string_cases) {
    auto pattern = UrlPattern::create(c.pattern);
    ASSERT_FALSE(pattern.ok()) << c.pattern;
    EXPECT_NE(pattern.error().find(c.message_part), std::string::npos)
        << c.pattern << ": " << pattern.error();
  }
}

}  // namespace
}  // namespace sorn::shell
