/*
 * Drives CommandRouter::route with messages built the way the page interface builds them, and
 * checks the JSON envelope each call answers: {"ok": ...} or {"err": ...}. The fixture builds a
 * permission authority from the allowed-command table. It adds two plugins named dialog and event,
 * and a program handler that takes only "known". Each records the command names it sees, so tests
 * can check what was reached. call() routes one text; when route() refuses it, the reply must stay
 * unanswered, and otherwise the envelope is awaited. Tests cover keyless, malformed and over-deep
 * messages, ACL decisions per caller, dispatch by area, and failing or dropped replies.
 */
#include "shell/command_router.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>

#include "context/allowed_commands.h"
#include "context/permission_catalogue.h"
#include "shell/json_limits.h"
#include "support/recording_window.h"

namespace sorn::shell {
namespace {

using namespace std::chrono_literals;
// The run's key: route() is given it at construction, and message() writes it first unless a test
// passes another.
constexpr const char* key = "0123456789abcdef0123456789abcdef";

// One call through the router: what the page would get back, if anything.
struct Answer {
  std::promise<std::string> promise;
  // Member order matters here: the promise is built first, then its future, then the reply whose
  // callback fills that promise.
  std::future<std::string> future = promise.get_future();
  // std::promise::set_value throws on a second call, so a reply that answered twice would show up
  // as an exception here.
  CommandReply reply{[this](std::string envelope) { promise.set_value(std::move(envelope)); }};

  std::optional<nlohmann::json> wait() {
    // A missing answer yields nullopt after five seconds rather than hanging. The text is parsed
    // so tests compare JSON values, not spelling.
    if (future.wait_for(5s) != std::future_status::ready) return std::nullopt;
    return nlohmann::json::parse(future.get());
  }
};

CallerPage app_page() {
  return {"main", "main", true, *parse_url("app://localhost/index.html")};
}
// Same labels as app_page, but with the flag false and the URL given.
CallerPage remote_page(const char* url) { return {"main", "main", false, *parse_url(url)}; }

// The message as the page interface writes it.
std::string message(const nlohmann::json& cmd, const nlohmann::json& args,
                    std::string_view with_key = key) {
  // Builds the envelope as route() expects it, with the key first. with_key lets a test send a
  // wrong, short or long key.
  return CommandRouter::envelope(with_key, cmd.dump(), args.dump());
}

// The whole rejection envelope, compared as a JSON value against answers.
nlohmann::json error(const std::string& text) { return nlohmann::json{{"err", text}}; }

class CommandRouterTest : public ::testing::Test {
 protected:
  CommandRouterTest() {
    // The authority gets a fresh catalogue of its own next to the table built from the first one.
    auto table = context::build_allowed_command_table(context::build_permission_catalogue());
    EXPECT_TRUE(table);
    authority = runtime_authority_new(context::build_permission_catalogue(), std::move(*table));
    // open throws so that a fault becomes an error answer. save keeps its reply unanswered. Any
    // other dialog name returns false, so the command is declined.
    Plugin dialog{"dialog",
                  [this](CommandRequest r) {
                    plugin_calls.push_back(r.name);
                    if (r.name == "plugin:dialog|open") throw std::runtime_error("no display");
                    // Returning true claims the command, and the copy kept in dropped holds the
                    // reply open until the vector is cleared.
                    if (r.name == "plugin:dialog|save") {
                      dropped.push_back(r.reply);  // kept, answered by nobody
                      return true;
                    }
                    return false;
                  },
                  nullptr};
    // Echoes the arguments as the ok value, so a granted event command answers {"ok": args}.
    Plugin event{"event",
                 [this](CommandRequest r) {
                   plugin_calls.push_back(r.name);
                   r.reply.resolve(r.args);
                   return true;
                 },
                 nullptr};
    // The program handler answers "known" with "done". For any other name it returns false, which
    // the router turns into a "not found" error.
    router = std::make_unique<CommandRouter>(key, authority, std::vector<Plugin>{dialog, event},
                                             [this](CommandRequest request) {
                                               app_calls.push_back(request.name);
                                               if (request.name != "known") return false;
                                               request.reply.resolve("done");
                                               return true;
                                             });
  }

  std::optional<nlohmann::json> call(const std::string& text, const CallerPage& caller,
                                     bool* ours = nullptr) {
    Answer answer;
    // route() reports whether the message was taken at all; a refused message gets no envelope.
    bool routed = router->route(text, caller, WindowHandle(window), answer.reply);
    if (ours) *ours = routed;
    if (!routed) {
      // A refused message must not have been answered, or the page would get an envelope for text
      // that was never its own.
      EXPECT_FALSE(answer.reply.answered());
      return std::nullopt;
    }
    return answer.wait();
  }

  std::shared_ptr<const PermissionAuthority> authority;
  std::unique_ptr<CommandRouter> router;
  std::shared_ptr<test::RecordingWindow> window = std::make_shared<test::RecordingWindow>();
  std::vector<std::string> app_calls, plugin_calls;
  // Replies a plugin kept unanswered; clearing the vector releases them.
  std::vector<CommandReply> dropped;
};

// Each text must come back unrouted: route() returns false, no reply is sent, and the program
// handler is never called.
TEST_F(CommandRouterTest, MessagesWithoutTheRunsKeyRunNothingAndGetNoAnswer) {
  // Same length as the key but different, so only the content comparison can reject it.
  const std::string wrong = "ffffffffffffffffffffffffffffffff";
  // Empty text, non-JSON, an array, a string, no key, key not first, a wrong key, the key one
  // character short or long, the key unquoted, and a huge unclosed bracket run.
  const std::string cases[] = {
      "",
      "not json",
      "[1,2]",
      "\"text\"",
      R"({"cmd":"known","args":{}})",
      // The key anywhere but first is not the page interface's message.
      R"({"cmd":"known","key":")" + std::string(key) + R"(","args":{}})",
      message("known", nlohmann::json::object(), wrong),
      message("known", nlohmann::json::object(), std::string(key).substr(0, 31)),
      message("known", nlohmann::json::object(), std::string(key) + "0"),
      R"({"key":)" + std::string(key) + R"(,"cmd":"known","args":{}})",
      // Deep or broken text without the key is dropped before it is looked at.
      std::string(100000, '['),
  };
  for (const auto& text : cases) {
    // Starts true so that route() returning false is seen to overwrite it.
    bool ours = true;
    // Only the first 80 characters are printed, since the last case is 100000 characters long.
    EXPECT_FALSE(call(text, app_page(), &ours)) << text.substr(0, 80);
    EXPECT_FALSE(ours) << text.substr(0, 80);
  }
  EXPECT_TRUE(app_calls.empty());
}

// With the key in front, the router owns the message and answers what is wrong with it, without
// calling any handler.
TEST_F(CommandRouterTest, MalformedMessagesWithTheKeyAreRejectedClearly) {
  // A hand-written prefix lets cases leave out cmd or args entirely, which message() cannot do.
  const std::string opening = R"({"key":")" + std::string(key) + R"(",)";
  // Put inside {"a": ...} as args, these max_json_nesting arrays plus the message object and the
  // args object come to max_json_nesting + 2 levels, which is past the limit.
  const std::string deep = std::string(max_json_nesting, '[') + std::string(max_json_nesting, ']');
  struct Case {
    std::string text;
    std::string error;
  } cases[] = {
      {opening + R"("args":{}})", "invalid command message: \"cmd\" must be a non-empty string"},
      {message(42, nlohmann::json::object()),
       "invalid command message: \"cmd\" must be a non-empty string"},
      {message("", nlohmann::json::object()),
       "invalid command message: \"cmd\" must be a non-empty string"},
      {opening + R"("cmd":"known"})", "invalid command message: \"args\" of known must be an object"},
      {message("known", nlohmann::json::array()),
       "invalid command message: \"args\" of known must be an object"},
      // Nested one level too deep: refused before anything recursive runs.
      {CommandRouter::envelope(key, "\"known\"", "{\"a\":" + deep + "}"),
       "invalid command message: nested deeper than 128 levels"},
      {CommandRouter::envelope(key, "\"known\"", std::string(50000, '[')),
       "invalid command message: nested deeper than 128 levels"},
  };
  // The 50000 unclosed brackets get the depth error and not a parse error, so the depth rule is
  // applied before the text is found to be broken.
  for (const auto& c : cases) {
    auto answer = call(c.text, app_page());
    ASSERT_TRUE(answer) << c.text.substr(0, 80);
    EXPECT_EQ(*answer, error(c.error)) << c.text.substr(0, 80);
  }
  EXPECT_TRUE(app_calls.empty());
}

// The parser's reason follows a fixed prefix, so only the prefix is compared.
TEST_F(CommandRouterTest, TextThatIsNotJsonGetsTheParsersReason) {
  // A lone surrogate escape, a missing value, and text trailing after a complete envelope.
  const std::string cases[] = {
      // A lone UTF-16 surrogate, as JSON.stringify writes one.
      CommandRouter::envelope(key, "\"known\"", R"({"text":"\ud800"})"),
      CommandRouter::envelope(key, "\"known\"", R"({"a":})"),
      CommandRouter::envelope(key, "\"known\"", "{}") + "trailing",
  };
  for (const auto& text : cases) {
    auto answer = call(text, app_page());
    ASSERT_TRUE(answer) << text;
    ASSERT_TRUE(answer->contains("err")) << answer->dump();
    EXPECT_TRUE((*answer)["err"].get<std::string>().starts_with("invalid command message: parse error"))
        << (*answer)["err"];
  }
  EXPECT_TRUE(app_calls.empty());
}

TEST_F(CommandRouterTest, NestingUpToTheLimitPasses) {
  // The message's own object and its arguments are two of the levels.
  std::string deep = std::string(max_json_nesting - 2, '[') + std::string(max_json_nesting - 2, ']');
  // The event plugin echoes args, so the ok answer carries the whole deep value back.
  auto answer = call(CommandRouter::envelope(key, "\"plugin:event|emit\"", "{\"a\":" + deep + "}"),
                     app_page());
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->contains("ok")) << answer->dump().substr(0, 200);
}

TEST_F(CommandRouterTest, PermissionSetDecidesShellCommands) {
  struct Case {
    const char* command;
    CallerPage caller;
    bool granted;
  } cases[] = {
      {"plugin:event|listen", app_page(), true},
      {"plugin:window|set_title", app_page(), false},
      {"plugin:event|listen", remote_page("http://127.0.0.1:5001/library?x=1#top"), true},
      {"plugin:event|listen", remote_page("http://127.0.0.1:5002/"), false},
      {"plugin:event|listen", remote_page("https://localhost:5001/"), false},
      {"plugin:event|listen", remote_page("http://example.com/"), false},
      {"plugin:event|listen", CallerPage{"main2", "main2", true, *parse_url("app://localhost/")},
       false},
  };
  for (const auto& c : cases) {
    // The same arguments are used in every case, so only the command and the caller decide the
    // outcome.
    auto answer = call(message(c.command, {{"event", "e"}, {"handler", 1}}), c.caller);
    ASSERT_TRUE(answer) << c.command;
    if (c.granted) {
      EXPECT_TRUE(answer->contains("ok")) << c.command << " " << answer->dump();
    } else {
      EXPECT_EQ(*answer, error(std::string("Command ") + c.command + " not allowed by ACL"));
    }
  }
}

TEST_F(CommandRouterTest, ProgramCommandsGoUncheckedToTheHandler) {
  // An unprefixed name skips the ACL: even a page at an unknown host reaches the program handler.
  auto answer = call(message("known", nlohmann::json::object()), remote_page("http://evil.test/"));
  EXPECT_EQ(*answer, (nlohmann::json{{"ok", "done"}}));
  // start-backend reaches the handler too, but the handler declines it, so the router answers "not
  // found".
  answer = call(message("start-backend", nlohmann::json::object()), app_page());
  EXPECT_EQ(*answer, error("Command start-backend not found"));
  EXPECT_EQ(app_calls, (std::vector<std::string>{"known", "start-backend"}));
}

TEST_F(CommandRouterTest, CommandsGoToTheAreaTheirNameNames) {
  auto answer = call(message("plugin:event|emit", {{"event", "e"}}), app_page());
  EXPECT_EQ(*answer, (nlohmann::json{{"ok", {{"event", "e"}}}}));
  // Granted, but nothing of that area takes it.
  answer = call(message("plugin:window|title", nlohmann::json::object()), app_page());
  EXPECT_EQ(*answer, error("Command plugin:window|title not found"));
  // Neither plugin recorded the window command, so the router picks a plugin by the area in the
  // name instead of offering the command to each one.
  EXPECT_EQ(plugin_calls, std::vector<std::string>{"plugin:event|emit"});
}

TEST_F(CommandRouterTest, AFaultInACommandAnswersThatCommandOnly) {
  auto answer = call(message("plugin:dialog|open", nlohmann::json::object()), app_page());
  // The exception text is wrapped into this command's error. The next call still succeeds, so the
  // router keeps working after a plugin throws.
  EXPECT_EQ(*answer, error("the command plugin:dialog|open failed: no display"));
  answer = call(message("known", nlohmann::json::object()), app_page());
  EXPECT_EQ(*answer, (nlohmann::json{{"ok", "done"}}));
}

TEST_F(CommandRouterTest, AReplyDroppedUnansweredAnswersWithAnError) {
  Answer answer;
  ASSERT_TRUE(router->route(message("plugin:dialog|save", nlohmann::json::object()), app_page(),
                            WindowHandle(window), answer.reply));
  // The dialog plugin claimed save but kept the reply, so nothing has arrived yet.
  EXPECT_EQ(answer.future.wait_for(0s), std::future_status::timeout);
  // Replacing answer.reply and clearing dropped releases every copy of the routed reply. That last
  // release answers with an error, through the callback that still sets this promise.
  answer.reply = CommandReply([](std::string) {});
  dropped.clear();
  EXPECT_EQ(answer.wait(), error("the command plugin:dialog|save ended without an answer"));
}

TEST(CommandReply, AnswersOnceAndOnlyWhenOwed) {
  int sent = 0;
  {
    // resolve sends once and the later reject sends nothing. A reply that is destroyed after
    // answering sends nothing more.
    CommandReply reply([&](std::string) { ++sent; });
    reply.resolve(1);
    reply.reject("late");
  }
  EXPECT_EQ(sent, 1);
  {
    // Not owed: a message that was never ours is released in silence.
    CommandReply reply([&](std::string) { ++sent; });
  }
  EXPECT_EQ(sent, 1);
}

}  // namespace
}  // namespace sorn::shell
