#include "shell/command_router.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "context/allowed_commands.h"
#include "context/permission_catalogue.h"
#include "support/recording_window.h"

namespace sorn::shell {
namespace {

using namespace std::chrono_literals;
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// One call through the router: what the page would get back, if anything.
struct Answer {
  std::promise<std::string> promise;
  std::future<std::string> future = promise.get_future();
  CommandReply reply{[this](std::string envelope) { promise.set_value(std::move(envelope)); }};

  std::optional<nlohmann::json> wait() {
    if (future.wait_for(5s) != std::future_status::ready) return std::nullopt;
    return nlohmann::json::parse(future.get());
  }
};

CallerPage app_page() {
  return {"main", "main", true, *parse_url("app://localhost/index.html")};
}
CallerPage remote_page(const char* url) { return {"main", "main", false, *parse_url(url)}; }

std::string message(const nlohmann::json& cmd, const nlohmann::json& args,
                    const nlohmann::json& key = kKey) {
  return nlohmann::json{{"cmd", cmd}, {"key", key}, {"args", args}}.dump();
}

class CommandRouterTest : public ::testing::Test {
 protected:
  CommandRouterTest() {
    auto table = context::build_allowed_command_table();
    EXPECT_TRUE(table);
    authority = runtime_authority_new(context::build_permission_catalogue(), std::move(*table));
    events = std::make_shared<EventHub>([this](const std::string&, std::string script) {
      std::lock_guard lock(mutex);
      scripts.push_back(std::move(script));
    });
    Plugin dialog{"dialog", [this](CommandRequest r) {
                    plugin_calls.push_back(r.name);
                    return false;
                  },
                  nullptr};
    router = std::make_unique<CommandRouter>(kKey, authority, events, TaskPool::start(2),
                                             std::vector<Plugin>{dialog},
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
    bool routed = router->route(text, caller, WindowHandle(window), answer.reply);
    if (ours) *ours = routed;
    if (!routed) {
      EXPECT_FALSE(answer.reply.answered());
      return std::nullopt;
    }
    return answer.wait();
  }

  std::shared_ptr<const PermissionAuthority> authority;
  std::shared_ptr<EventHub> events;
  std::unique_ptr<CommandRouter> router;
  std::shared_ptr<test::RecordingWindow> window = std::make_shared<test::RecordingWindow>();
  std::vector<std::string> app_calls, plugin_calls;
  std::mutex mutex;
  std::vector<std::string> scripts;
};

TEST_F(CommandRouterTest, MessagesWithoutTheRunsKeyRunNothingAndGetNoAnswer) {
  const std::string cases[] = {
      "",
      "not json",
      "[1,2]",
      "\"text\"",
      R"({"cmd":"known","args":{}})",
      message("known", nlohmann::json::object(), "ffffffffffffffffffffffffffffffff"),
      message("known", nlohmann::json::object(), std::string(kKey).substr(0, 31)),
      message("known", nlohmann::json::object(), 12345),
      message("known", nlohmann::json::object(), nullptr),
  };
  for (const auto& text : cases) {
    bool ours = true;
    EXPECT_FALSE(call(text, app_page(), &ours)) << text;
    EXPECT_FALSE(ours) << text;
  }
  EXPECT_TRUE(app_calls.empty());
}

TEST_F(CommandRouterTest, MalformedMessagesWithTheKeyAreRejectedClearly) {
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {R"({"key":")" + std::string(kKey) + R"(","args":{}})",
       "invalid command message: \"cmd\" must be a non-empty string"},
      {message(42, nlohmann::json::object()),
       "invalid command message: \"cmd\" must be a non-empty string"},
      {message("", nlohmann::json::object()),
       "invalid command message: \"cmd\" must be a non-empty string"},
      {R"({"key":")" + std::string(kKey) + R"(","cmd":"known"})",
       "invalid command message: \"args\" of known must be an object"},
      {message("known", nlohmann::json::array()),
       "invalid command message: \"args\" of known must be an object"},
  };
  for (const auto& c : cases) {
    auto answer = call(c.text, app_page());
    ASSERT_TRUE(answer) << c.text;
    EXPECT_EQ(*answer, (nlohmann::json{{"err", c.error}})) << c.text;
  }
  EXPECT_TRUE(app_calls.empty());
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
    auto answer = call(message(c.command, {{"event", "e"}, {"handler", 1}}), c.caller);
    ASSERT_TRUE(answer) << c.command;
    if (c.granted) {
      EXPECT_TRUE(answer->contains("ok")) << c.command << " " << answer->dump();
    } else {
      EXPECT_EQ(*answer, (nlohmann::json{{"err", std::string("Command ") + c.command +
                                                     " not allowed by ACL"}}));
    }
  }
}

TEST_F(CommandRouterTest, ProgramCommandsGoUncheckedToTheHandler) {
  auto answer = call(message("known", nlohmann::json::object()), remote_page("http://evil.test/"));
  EXPECT_EQ(*answer, (nlohmann::json{{"ok", "done"}}));
  answer = call(message("start-backend", nlohmann::json::object()), app_page());
  EXPECT_EQ(*answer, (nlohmann::json{{"err", "Command start-backend not found"}}));
  EXPECT_EQ(app_calls, (std::vector<std::string>{"known", "start-backend"}));
}

TEST_F(CommandRouterTest, GrantedCommandsThatNobodyOffersAreNotFound) {
  auto answer = call(message("plugin:dialog|open", nlohmann::json::object()), app_page());
  EXPECT_EQ(*answer, (nlohmann::json{{"err", "Command plugin:dialog|open not found"}}));
  EXPECT_EQ(plugin_calls, std::vector<std::string>{"plugin:dialog|open"});
  answer = call(message("plugin:window|title", nlohmann::json::object()), app_page());
  EXPECT_EQ(*answer, (nlohmann::json{{"err", "Command plugin:window|title not found"}}));
}

TEST_F(CommandRouterTest, EventCommandsCheckTheirArguments) {
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* error;
  } cases[] = {
      {"plugin:event|listen", {{"handler", 1}},
       "invalid args `event` for command `listen`: expected a string"},
      {"plugin:event|listen", {{"event", "bad name"}, {"handler", 1}},
       "invalid event name `bad name`: only letters, digits, '-', '/', ':' and '_' are allowed"},
      {"plugin:event|listen", {{"event", "e"}, {"handler", "f"}},
       "invalid args `handler` for command `listen`: expected an integer"},
      {"plugin:event|emit", {{"event", "x'+alert(1)+'"}},
       "invalid event name `x'+alert(1)+'`: only letters, digits, '-', '/', ':' and '_' are "
       "allowed"},
      {"plugin:event|emit_to", {{"event", "e"}},
       "invalid args `target` for command `emit_to`: expected a window label"},
  };
  for (const auto& c : cases) {
    auto answer = call(message(c.command, c.args), app_page());
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (nlohmann::json{{"err", c.error}})) << c.command;
  }
}

TEST_F(CommandRouterTest, PageEmitReachesNativeListenersOnAWorkerBeforeTheAnswer) {
  std::promise<std::string> heard;
  auto heard_future = heard.get_future();
  events->listen_native("main", "frontend-ready",
                        [&](EventMessage m) { heard.set_value(m.payload); });
  auto answer = call(message("plugin:event|emit", {{"event", "frontend-ready"},
                                                   {"payload", nlohmann::json::object()}}),
                     app_page());
  ASSERT_EQ(heard_future.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(heard_future.get(), "{}");
  EXPECT_EQ(*answer, (nlohmann::json{{"ok", nullptr}}));
}

TEST_F(CommandRouterTest, ListenAnswersAnIdThatUnlistenTakes) {
  auto id = call(message("plugin:event|listen", {{"event", "backend-ready"}, {"handler", 3}}),
                 app_page());
  ASSERT_TRUE(id && (*id)["ok"].is_number_unsigned());
  auto gone = call(message("plugin:event|unlisten",
                           {{"event", "backend-ready"}, {"eventId", (*id)["ok"]}}),
                   app_page());
  EXPECT_EQ(*gone, (nlohmann::json{{"ok", nullptr}}));
  ASSERT_TRUE(events->emit("backend-ready", "u"));
  std::lock_guard lock(mutex);
  EXPECT_TRUE(scripts.empty());
}

}  // namespace
}  // namespace sorn::shell
