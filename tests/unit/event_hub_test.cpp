/*
 * Exercises EventHub directly, using a post callback that records each script with its web view
 * and logs the order of delivery. Covers the event name rule, the order in which page and native
 * listeners hear an emit, and how payloads reach the page as data. Also covers targeting one
 * window, removing listeners, and listeners that throw or add listeners while being called.
 */
#include "shell/event_hub.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace sorn::shell {
namespace {

struct Posted {
  std::string webview;
  std::string script;
};

// The arguments of a dispatch script's call, which must be exactly JSON texts.
nlohmann::json dispatch_arguments(const std::string& script) {
  // Takes the text between the first '(' and the last ')' and wraps it in brackets. A script whose
  // call arguments are not plain JSON then fails to parse.
  auto open = script.find('(');
  auto close = script.rfind(')');
  std::string list = "[";
  list.append(script, open + 1, close - open - 1).append("]");
  return nlohmann::json::parse(list);
}

class EventHubTest : public ::testing::Test {
 protected:
  std::vector<Posted> posted;
  std::vector<std::string> order;
  EventHub hub{[this](const std::string& webview, std::string script) {
    posted.push_back({webview, std::move(script)});
    // Page posts go into order next to native calls, so a test can compare the two.
    order.push_back("page:" + webview);
  }};
};

TEST(EventNameRule, AcceptsOnlyItsAlphabet) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"frontend-ready", true}, {"host://url", true},  {"a_b:C/9", true},
      {"", false},              {"a b", false},        {"x'y", false},
      {"x\"y", false},          {"x)y;alert(1)", false}, {"\xc3\xa9t\xc3\xa9", false},
      {"a.b", false},
  };
  // Only ASCII letters, digits and '-', '/', ':', '_' pass. The empty name, spaces, quotes,
  // parentheses, dots and non-ASCII bytes all fail.
  for (const auto& c : cases) EXPECT_EQ(is_valid_event_name(c.name), c.valid) << c.name;
}

TEST_F(EventHubTest, PagesHearFirstThenNativeListenersOnTheEmittingThread) {
  hub.listen_page("main", "main", "backend-ready", 7);
  std::string received;
  hub.listen_native("main", "backend-ready", [&](EventMessage m) {
    order.push_back("native");
    received = m.payload;
  });
  ASSERT_TRUE(hub.emit("backend-ready", "http://127.0.0.1:5001/"));
  // The page script is posted before the native listener runs, and both happen during emit on this
  // thread.
  EXPECT_EQ(order, (std::vector<std::string>{"page:main", "native"}));
  // A native listener gets the payload as JSON text, so a string payload keeps its quotes.
  EXPECT_EQ(received, "\"http://127.0.0.1:5001/\"");
  ASSERT_EQ(posted.size(), 1u);
  // The handler id 7 appears in the script as a one-element array.
  EXPECT_NE(posted[0].script.find("[7]"), std::string::npos);
}

TEST_F(EventHubTest, InvalidNamesAreRefusedBeforeAnyoneHears) {
  bool heard = false;
  hub.listen_native("main", "x", [&](EventMessage) { heard = true; });
  // emit returns false, and neither the native listener nor any page hears the event.
  auto emitted = hub.emit("x\");alert(1);//", nullptr);
  EXPECT_FALSE(emitted);
  EXPECT_FALSE(heard);
  EXPECT_TRUE(posted.empty());
}

TEST_F(EventHubTest, PayloadWithQuotesAndScriptStaysData) {
  hub.listen_page("main", "main", "backend-error", 1);
  // Quotes, closing script tags, a backslash and U+2028 check that the payload cannot end the
  // string or the script it is written into.
  std::string nasty = "\"</script><script>alert('x')</script>\\\u2028";
  ASSERT_TRUE(hub.emit("backend-error", nasty));
  ASSERT_EQ(posted.size(), 1u);
  // The payload is a string holding its own JSON text, parsed by the page.
  auto args = dispatch_arguments(posted[0].script);
  // The arguments are the event name, the payload's own JSON text as a string, and the list of
  // handler ids.
  EXPECT_EQ(args[0], "backend-error");
  ASSERT_TRUE(args[1].is_string());
  EXPECT_EQ(nlohmann::json::parse(args[1].get<std::string>()), nasty);
  EXPECT_EQ(args[2], nlohmann::json::array({1}));
}

TEST_F(EventHubTest, AnObjectPayloadKeepsEveryKeyAsData) {
  hub.listen_page("main", "main", "e", 1);
  // The __proto__ and constructor keys come back unchanged, because the page parses them from
  // text.
  auto payload = nlohmann::json::parse(R"({"__proto__": {"polluted": true}, "constructor": 1})");
  ASSERT_TRUE(hub.emit("e", payload));
  ASSERT_EQ(posted.size(), 1u);
  // No object literal reaches the page, only the payload's text.
  auto args = dispatch_arguments(posted[0].script);
  ASSERT_TRUE(args[1].is_string());
  EXPECT_EQ(nlohmann::json::parse(args[1].get<std::string>()), payload);
}

TEST_F(EventHubTest, EmitToReachesOnlyThatWindow) {
  hub.listen_page("main", "main", "e", 1);
  hub.listen_page("other", "other", "e", 2);
  std::vector<std::string> natives;
  hub.listen_native("main", "e", [&](EventMessage) { natives.push_back("main"); });
  hub.listen_native("other", "e", [&](EventMessage) { natives.push_back("other"); });
  ASSERT_TRUE(hub.emit_to("other", "e", 1));
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].webview, "other");
  // emit_to posts only to web view other and calls only the native listener registered for other.
  EXPECT_EQ(natives, std::vector<std::string>{"other"});
}

TEST_F(EventHubTest, ListenersOfAnOldDocumentAndUnlistenedOnesAreGone) {
  hub.listen_page("main", "main", "e", 1);
  EventId second = hub.listen_page("main", "main", "f", 2);
  hub.unlisten_page("main", second);
  ASSERT_TRUE(hub.emit("f", nullptr));
  EXPECT_TRUE(posted.empty());
  // Drops every page listener of the web view at once; "e" was still registered until here.
  hub.forget_page_listeners("main");
  ASSERT_TRUE(hub.emit("e", nullptr));
  EXPECT_TRUE(posted.empty());
}

TEST_F(EventHubTest, APageUnlistensOnlyItsOwnListeners) {
  int native_calls = 0;
  EventId native = hub.listen_native("main", "frontend-ready", [&](EventMessage) { ++native_calls; });
  EventId other_page = hub.listen_page("other", "other", "e", 5);
  // main cannot remove a native listener by its id, nor a page listener of another web view.
  hub.unlisten_page("main", native);
  hub.unlisten_page("main", other_page);
  ASSERT_TRUE(hub.emit("frontend-ready", nullptr));
  ASSERT_TRUE(hub.emit("e", nullptr));
  EXPECT_EQ(native_calls, 1);
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].webview, "other");
}

TEST_F(EventHubTest, AFaultingListenerEndsOnlyItsOwnWork) {
  int later_calls = 0;
  hub.listen_native("main", "e", [](EventMessage) { throw std::runtime_error("listener broke"); });
  hub.listen_native("main", "e", [&](EventMessage) { ++later_calls; });
  // emit still reports true, and the next listener still runs after the first one throws.
  EXPECT_TRUE(hub.emit("e", nullptr));
  EXPECT_EQ(later_calls, 1);
}

TEST_F(EventHubTest, AListenerMayListenWhileBeingCalled) {
  int calls = 0;
  hub.listen_native("main", "e", [&](EventMessage) {
    ++calls;
    hub.listen_native("main", "e", [&](EventMessage) { ++calls; });
  });
  ASSERT_TRUE(hub.emit("e", nullptr));
  // A listener added during an emit is not called in that emit. The next emit calls both, bringing
  // the count from 1 to 3.
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(hub.emit("e", nullptr));
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace sorn::shell
