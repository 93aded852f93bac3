#include "shell/acl/url.h"

#include <gtest/gtest.h>

#include <string>

namespace sorn::shell {
namespace {

struct UrlCase {
  const char* input;
  const char* protocol;
  const char* username;
  const char* password;
  const char* hostname;
  const char* port;
  const char* pathname;
  const char* search;
  const char* hash;
  const char* href;
};

class ParseUrl : public testing::TestWithParam<UrlCase> {};

TEST_P(ParseUrl, SplitsIntoComponents) {
  const UrlCase& c = GetParam();
  auto url = parse_url(c.input);
  ASSERT_TRUE(url.ok()) << c.input << ": " << url.error();
  EXPECT_EQ(url->protocol, c.protocol);
  EXPECT_EQ(url->username, c.username);
  EXPECT_EQ(url->password, c.password);
  EXPECT_EQ(url->hostname, c.hostname);
  EXPECT_EQ(url->port, c.port);
  EXPECT_EQ(url->pathname, c.pathname);
  EXPECT_EQ(url->search, c.search);
  EXPECT_EQ(url->hash, c.hash);
  EXPECT_EQ(serialize_url(*url), c.href);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Urls, ParseUrl, testing::Values(
  // Ordinary URLs: scheme and host lower-cased, empty path becomes "/".
  UrlCase{"http://127.0.0.1:5001", "http", "", "", "127.0.0.1", "5001", "/", "", "", "http://127.0.0.1:5001/"},
  UrlCase{"HTTP://LocalHost:5001/A/b?X=1#F", "http", "", "", "localhost", "5001", "/A/b", "X=1", "F", "http://localhost:5001/A/b?X=1#F"},
  UrlCase{"  http://a.test/\t\nx \x01", "http", "", "", "a.test", "", "/x", "", "", "http://a.test/x"},
  UrlCase{"http://a.test/?#", "http", "", "", "a.test", "", "/", "", "", "http://a.test/?#"},
  UrlCase{"http://localhost.:5001/", "http", "", "", "localhost.", "5001", "/", "", "", "http://localhost.:5001/"},
  // Userinfo: everything before the last "@" is credentials.
  UrlCase{"http://127.0.0.1:5001@example.com/", "http", "127.0.0.1", "5001", "example.com", "", "/", "", "", "http://127.0.0.1:5001@example.com/"},
  UrlCase{"http://localhost:5001@evil.test:5001/", "http", "localhost", "5001", "evil.test", "5001", "/", "", "", "http://localhost:5001@evil.test:5001/"},
  UrlCase{"http://a@b@c.test/", "http", "a%40b", "", "c.test", "", "/", "", "", "http://a%40b@c.test/"},
  UrlCase{"http://u:p:q w@h.test/", "http", "u", "p%3Aq%20w", "h.test", "", "/", "", "", "http://u:p%3Aq%20w@h.test/"},
  UrlCase{"http://:@h.test/", "http", "", "", "h.test", "", "/", "", "", "http://h.test/"},
  // IPv4 in every number form the standard accepts.
  UrlCase{"http://2130706433:5001/", "http", "", "", "127.0.0.1", "5001", "/", "", "", "http://127.0.0.1:5001/"},
  UrlCase{"http://0x7f.1/", "http", "", "", "127.0.0.1", "", "/", "", "", "http://127.0.0.1/"},
  UrlCase{"http://0177.0.0.01./", "http", "", "", "127.0.0.1", "", "/", "", "", "http://127.0.0.1/"},
  UrlCase{"http://127.%30.0.1/", "http", "", "", "127.0.0.1", "", "/", "", "", "http://127.0.0.1/"},
  UrlCase{"http://0x/", "http", "", "", "0.0.0.0", "", "/", "", "", "http://0.0.0.0/"},
  UrlCase{"http://1.2.3.4.example/", "http", "", "", "1.2.3.4.example", "", "/", "", "", "http://1.2.3.4.example/"},
  // IPv6, compressed and lower-cased; IPv4-in-IPv6 written as hex.
  UrlCase{"http://[::1]:5001/", "http", "", "", "[::1]", "5001", "/", "", "", "http://[::1]:5001/"},
  UrlCase{"http://[0:0:0:0:0:0:0:1]/", "http", "", "", "[::1]", "", "/", "", "", "http://[::1]/"},
  UrlCase{"http://[1:0:0:2:0:0:0:3]/", "http", "", "", "[1:0:0:2::3]", "", "/", "", "", "http://[1:0:0:2::3]/"},
  UrlCase{"http://[::FFFF:127.0.0.1]/", "http", "", "", "[::ffff:7f00:1]", "", "/", "", "", "http://[::ffff:7f00:1]/"},
  UrlCase{"http://[1:2:3:4:5:6:7::]/", "http", "", "", "[1:2:3:4:5:6:7:0]", "", "/", "", "", "http://[1:2:3:4:5:6:7:0]/"},
  // Default ports are dropped, other ports kept without leading zeros.
  UrlCase{"http://a.test:80/", "http", "", "", "a.test", "", "/", "", "", "http://a.test/"},
  UrlCase{"https://a.test:443/", "https", "", "", "a.test", "", "/", "", "", "https://a.test/"},
  UrlCase{"ws://a.test:80/", "ws", "", "", "a.test", "", "/", "", "", "ws://a.test/"},
  UrlCase{"wss://a.test:443/", "wss", "", "", "a.test", "", "/", "", "", "wss://a.test/"},
  UrlCase{"ftp://a.test:21/", "ftp", "", "", "a.test", "", "/", "", "", "ftp://a.test/"},
  UrlCase{"https://a.test:80/", "https", "", "", "a.test", "80", "/", "", "", "https://a.test:80/"},
  UrlCase{"http://a.test:0005001/", "http", "", "", "a.test", "5001", "/", "", "", "http://a.test:5001/"},
  UrlCase{"http://a.test:/", "http", "", "", "a.test", "", "/", "", "", "http://a.test/"},
  UrlCase{"app://localhost:80/", "app", "", "", "localhost", "80", "/", "", "", "app://localhost:80/"},
  // Backslashes are slashes in special URLs only; dot segments resolve.
  UrlCase{"http:\\\\127.0.0.1:5001\\a\\..\\b", "http", "", "", "127.0.0.1", "5001", "/b", "", "", "http://127.0.0.1:5001/b"},
  UrlCase{"http:/\\/a.test/./x/%2e%2E/y/z/..", "http", "", "", "a.test", "", "/y/", "", "", "http://a.test/y/"},
  UrlCase{"https:a.test", "https", "", "", "a.test", "", "/", "", "", "https://a.test/"},
  // Percent-encoding sets per component; existing escapes stay.
  UrlCase{"http://h.test/a b\"<>`{}^?q 'x\"#f `<", "http", "", "", "h.test", "", "/a%20b%22%3C%3E%60%7B%7D%5E", "q%20%27x%22", "f%20%60%3C", "http://h.test/a%20b%22%3C%3E%60%7B%7D%5E?q%20%27x%22#f%20%60%3C"},
  UrlCase{"app://h/é?'", "app", "", "", "h", "", "/%C3%A9", "'", "", "app://h/%C3%A9?'"},
  UrlCase{"http://h.test/%zz%41", "http", "", "", "h.test", "", "/%zz%41", "", "", "http://h.test/%zz%41"},
  // Non-special schemes: opaque hosts and opaque paths.
  UrlCase{"app://localhost/index.html", "app", "", "", "localhost", "", "/index.html", "", "", "app://localhost/index.html"},
  UrlCase{"app://LOCALHOST/", "app", "", "", "LOCALHOST", "", "/", "", "", "app://LOCALHOST/"},
  UrlCase{"mailto:Someone@Example.com?subject=hi there", "mailto", "", "", "", "", "Someone@Example.com", "subject=hi%20there", "", "mailto:Someone@Example.com?subject=hi%20there"},
  UrlCase{"about:blank", "about", "", "", "", "", "blank", "", "", "about:blank"},
  UrlCase{"blob:http://127.0.0.1:5001/6c1b", "blob", "", "", "", "", "http://127.0.0.1:5001/6c1b", "", "", "blob:http://127.0.0.1:5001/6c1b"},
  UrlCase{"data:text/plain,a\x7f" "b", "data", "", "", "", "", "text/plain,a%7Fb", "", "", "data:text/plain,a%7Fb"},
  UrlCase{"foo://", "foo", "", "", "", "", "", "", "", "foo://"},
  UrlCase{"foo:/a/../..//b", "foo", "", "", "", "", "//b", "", "", "foo:/.//b"},
  // The last space of an opaque path before "?" or "#" is written "%20", so
  // that the path keeps it when the query or fragment is taken away.
  UrlCase{"data:text/plain,hi  ?q", "data", "", "", "", "", "text/plain,hi %20", "q", "", "data:text/plain,hi %20?q"},
  UrlCase{"mailto:x  #f", "mailto", "", "", "", "", "x %20", "", "f", "mailto:x %20#f"},
  UrlCase{"mailto:x \t ?q", "mailto", "", "", "", "", "x %20", "q", "", "mailto:x %20?q"},
  UrlCase{"mailto:a b c", "mailto", "", "", "", "", "a b c", "", "", "mailto:a b c"},
  UrlCase{"mailto:a ?q r #f", "mailto", "", "", "", "", "a%20", "q%20r%20", "f", "mailto:a%20?q%20r%20#f"},
  // File URLs: empty host, "localhost" dropped, drive letters kept.
  UrlCase{"file:///tmp/x", "file", "", "", "", "", "/tmp/x", "", "", "file:///tmp/x"},
  UrlCase{"file://localhost/tmp/x", "file", "", "", "", "", "/tmp/x", "", "", "file:///tmp/x"},
  UrlCase{"file:c|/a/../..", "file", "", "", "", "", "/c:/", "", "", "file:///c:/"},
  UrlCase{"file://Server/share", "file", "", "", "server", "", "/share", "", "", "file://server/share"}
));
// clang-format on

TEST(ParseUrlFailures, RejectsWhatTheParserRejects) {
  const char* invalid[] = {
      "",
      "127.0.0.1:5001/x",               // no scheme, no base
      "//a.test/",                      // scheme-relative without base
      "http://",                        // special URL without host
      "http://@a.test@/",               // credentials without host
      "http://127.0.0.1:5001.example.com/",
      "http://a.test:65536/",
      "http://a.test:99999999999999999999/",
      "http://a.test:12a/",
      "http://a b.test/",
      "http://a%20b.test/",
      "http://a%00b.test/",
      "http://a<b.test/",
      "http://a%25b.test/",
      "http://1.2.3.256/",
      "http://1.2.3.4.5/",
      "http://0x100000000/",
      "http://a.09/",                   // ends in a number that does not parse
      "http://09.1/",                   // 09 is no octal number
      "http://[::1/",
      "http://[::1::2]/",
      "http://[1:2:3:4:5:6:7:8:9]/",
      "http://[1:2:3:4:5:6:7]/",
      "http://[::127.0.0.1.1]/",
      "http://[::127.0.0.01]/",
      "http://[:1]/",
      "http://[1::2::]/",
      "http://[12345::]/",
      "http://[g::]/",
      "app://a b/",
      "app://[x]/",
      "app://host\\x/",               // backslash is no separator here
      "1http://a.test/",
  };
  for (const char* input : invalid) {
    EXPECT_FALSE(parse_url(input).ok()) << input;
  }
}

// Domains go through the standard's domain to ASCII (UTS #46, non-transitional):
// non-ASCII ones are mapped and written as punycode, "xn--" labels are checked.
TEST(ParseUrlHosts, MapsDomainsToAscii) {
  struct Case {
    const char* input;
    const char* hostname;  // nullptr: the URL fails to parse
  } cases[] = {
      {"http://Ｇｏ.com/", "go.com"},                        // full-width letters
      {"http://faß.example/", "xn--fa-hia.example"},         // no transitional ß -> ss
      {"http://ÄBC.example/", "xn--bc-uia.example"},         // upper case outside ASCII
      {"http://ex%C3%A4mple.test/", "xn--exmple-cua.test"},  // percent-encoded UTF-8
      {"http://ABC.ü/", "abc.xn--tda"},
      {"http://faß.example./", "xn--fa-hia.example."},
      {"http://a\u3002b.com/", "a.b.com"},                   // ideographic full stop
      {"http://a\u00adb.com/", "ab.com"},                    // soft hyphen is ignored
      {"http://１２７.０.０.１/", "127.0.0.1"},               // maps to an IPv4 address
      {"https://faß.example:443/", "xn--fa-hia.example"},
      {"file://faß.example/x", "xn--fa-hia.example"},
      // Valid punycode is kept, lower-cased.
      {"http://xn--fa-hia.example/", "xn--fa-hia.example"},
      {"http://XN--FA-HIA.Example/", "xn--fa-hia.example"},
      {"http://a.xn--tda.example/", "a.xn--tda.example"},
      // Invalid "xn--" labels.
      {"http://xn--a.example/", nullptr},       // decodes to a control character
      {"http://xn--ab.example/", nullptr},
      {"http://a.XN--A.example/", nullptr},
      {"http://xn--/", nullptr},                // decodes to nothing
      {"http://xn--ü.example/", nullptr},       // not ASCII
      {"http://xn--u-ccb.example/", nullptr},   // decodes to a label not in NFC
      // Mapping that leaves nothing, or a code point no domain may hold.
      {"http://\u00ad/", nullptr},
      {"http://a＜b.com/", nullptr},            // full-width "<" maps to "<"
      {"http://a％41.com/", nullptr},           // full-width "%" maps to "%"
      {"http://a\u200db.com/", nullptr},       // a joiner where none may stand
      {"http://\u0661.com/", nullptr},          // a label that breaks the bidi rule
      {"http://\u0300a.com/", nullptr},         // starts with a combining mark
      {"http://%FF.com/", nullptr},             // not UTF-8
      {"http://ü.1/", nullptr},                 // ends in a number that is no IPv4
      // ASCII domains only lower-case, as before: no hyphen, length or
      // STD3 rules.
      {"http://A--B.test/", "a--b.test"},
      {"http://-a-.test/", "-a-.test"},
      {"http://a_b$.test/", "a_b$.test"},
      {"http://a..b/", "a..b"},
      {"http://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.test/",
       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.test"},
      {"http://xna--b.test/", "xna--b.test"},
  };
  for (const auto& c : cases) {
    auto url = parse_url(c.input);
    if (c.hostname == nullptr) {
      EXPECT_FALSE(url.ok()) << c.input << " parsed with host " << url->hostname;
    } else {
      ASSERT_TRUE(url.ok()) << c.input;
      EXPECT_EQ(url->hostname, c.hostname) << c.input;
    }
  }
}

TEST(ParseUrlRelative, ResolvesAgainstBase) {
  struct Case {
    const char* base;
    const char* input;
    const char* href;  // nullptr: fails
  } cases[] = {
      {"http://a.test/b/c?q#f", "d", "http://a.test/b/d"},
      {"http://a.test/b/c?q#f", "../d?x", "http://a.test/d?x"},
      {"http://a.test/b/c?q#f", "?x", "http://a.test/b/c?x"},
      {"http://a.test/b/c?q#f", "#g", "http://a.test/b/c?q#g"},
      {"http://a.test/b/c?q#f", "", "http://a.test/b/c?q"},
      {"http://a.test:81/b/c", "//other.test/x", "http://other.test/x"},
      {"http://a.test:81/b/c", "\\x", "http://a.test:81/x"},
      {"http://a.test/b/c", "https:x", "https://x/"},
      {"http://a.test/b/c", "http:x", "http://a.test/b/x"},
      {"app://localhost/a/b", "c", "app://localhost/a/c"},
      {"app://localhost/a/b", "/c", "app://localhost/c"},
      {"file:///c:/a/b", "/d", "file:///c:/d"},
      {"mailto:x", "#y", "mailto:x#y"},
      {"mailto:x", "y", nullptr},
  };
  for (const auto& c : cases) {
    auto base = parse_url(c.base);
    ASSERT_TRUE(base.ok()) << c.base;
    auto url = parse_url(c.input, &*base);
    if (c.href == nullptr) {
      EXPECT_FALSE(url.ok()) << c.input;
    } else {
      ASSERT_TRUE(url.ok()) << c.input;
      EXPECT_EQ(serialize_url(*url), c.href) << c.base << " + " << c.input;
    }
  }

  Url made_by_hand;
  made_by_hand.protocol = "http";
  made_by_hand.hostname = "a.test";
  made_by_hand.has_host = true;
  made_by_hand.port = "http";  // not a port number
  EXPECT_FALSE(parse_url("x", &made_by_hand).ok());
  made_by_hand.port = "8080";
  auto url = parse_url("x", &made_by_hand);
  ASSERT_TRUE(url.ok()) << url.error();
  EXPECT_EQ(serialize_url(*url), "http://a.test:8080/x");
}

}  // namespace
}  // namespace sorn::shell
