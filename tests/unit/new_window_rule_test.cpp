/*
 * Tests three things: the rule stays_in_web_view, the new_window_handler that applies it, and
 * find_main_window_entry. The handler answers Allow for an address the rule keeps and Deny
 * otherwise. It hands each outside address to the UrlOpener managed on the app. The fixture's
 * opener records every URL it gets and answers open_result, so a test can make opening fail.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "main/main_window.h"
#include "shell/plugins/shell.h"
#include "support/fake_app.h"
#include "support/stderr_capture.h"

namespace sorn {
namespace {

struct RuleCase {
  const char* url;
  bool stays;
};

const RuleCase rule_cases[] = {
    {"http://127.0.0.1:5001/book/1", true},
    {"http://localhost:8080/", true},
    {"https://example.com/search?q=localhost", true},
    {"https://example.com/127.0.0.1/page", true},
    {"mailto:reader@example.com", true},
    {"about:blank", true},
    {"blob:http://127.0.0.1:5001/1b2c", true},
    {"http://example.com/", false},
    {"https://example.com/book", false},
    {"HTTP://example.com/", true},  // the rule compares case-sensitively
    {"https://LOCALHOST.example/", false},
};

TEST(NewWindowRule, LocalAndNonWebStayEverythingElseGoesOut) {
  for (const auto& c : rule_cases) EXPECT_EQ(stays_in_web_view(c.url), c.stays) << c.url;
}

class NewWindowHandlerTest : public ::testing::Test {
 protected:
  NewWindowHandlerTest() {
    app.manage(std::make_shared<shell::plugins::UrlOpener>([this](const std::string& url) {
      opened.push_back(url);
      return open_result;
    }));
  }
  std::shared_ptr<test::FakeAppCore> core = std::make_shared<test::FakeAppCore>();
  shell::ApplicationHandle app{core};
  std::vector<std::string> opened;
  Result<void> open_result;
};

TEST_F(NewWindowHandlerTest, OpensExternalAddressesWithTheDefaultHandlerAndRefuses) {
  for (const auto& c : rule_cases) {
    opened.clear();
    auto decision = new_window_handler(app, c.url);
    EXPECT_EQ(decision, c.stays ? shell::NewWindowDecision::Allow : shell::NewWindowDecision::Deny)
        << c.url;
    // Each outside address is opened exactly once, and an address that stays is never opened.
    EXPECT_EQ(opened.size(), c.stays ? 0u : 1u) << c.url;
  }
}

TEST_F(NewWindowHandlerTest, AFailedOpenIsWrittenAndStillRefused) {
  open_result = make_error("no handler for https");
  test::StderrCapture capture;
  auto decision = new_window_handler(app, "https://example.com/a");
  EXPECT_EQ(decision, shell::NewWindowDecision::Deny);
  // The failure is written to stderr with the address and the error, and the window is still
  // refused.
  EXPECT_EQ(capture.text(), "Failed to open https://example.com/a: no handler for https\n");
}

TEST(MainWindowEntry, OnlyTheFirstExactMainCounts) {
  auto entry = [](const char* label, const char* title) {
    shell::WindowEntry e;
    e.label = label;
    e.title = title;
    return e;
  };
  std::vector<shell::WindowEntry> two_mains = {entry("Main", "a"), entry("main2", "b"),
                                               entry("main", "c"), entry("main", "d")};
  // Labels must match whole and case-sensitively, and the first of two exact matches wins.
  const auto* found = find_main_window_entry(two_mains);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->title, "c");
  std::vector<shell::WindowEntry> none = {entry("Main", "a"), entry("main2", "b"),
                                          entry("mai", "c"), entry(" main", "d")};
  EXPECT_EQ(find_main_window_entry(none), nullptr);
}

}  // namespace
}  // namespace sorn
