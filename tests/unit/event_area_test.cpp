/*
 * Calls the event area's page commands directly and checks both their answers and their effect on
 * an EventHub. The hub's page scripts are collected under a mutex, because emits may run on the
 * area's two-worker TaskPool. call() builds a CommandRequest as if from web view webview and waits
 * up to five seconds for the envelope. Tests cover argument checks, which listener ids unlisten
 * accepts, that a page removes only its own listeners, and when an emit is answered compared with
 * its native listeners running.
 */
#include "shell/areas/event.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <thread>

#include "support/recording_window.h"

namespace sorn::shell::areas {
namespace {

using namespace std::chrono_literals;

class EventAreaTest : public ::testing::Test {
 protected:
  // Calls `command` as the page in web view `webview` would; answers the envelope.
  nlohmann::json call(const std::string& command, nlohmann::json args,
                      const std::string& webview = "main") {
    // An answer may come from a worker thread, so the envelope arrives through a promise.
    std::promise<std::string> sent;
    auto answer = sent.get_future();
    CommandReply reply([&](std::string envelope) { sent.set_value(std::move(envelope)); });
    CallerPage caller{webview, webview, true, std::nullopt};
    bool taken = area.commands(CommandRequest{"plugin:event|" + command, std::move(args), caller,
                                              std::nullopt, reply});
    // Every command name used with call() belongs to the area, so the area must claim it.
    EXPECT_TRUE(taken) << command;
    if (answer.wait_for(5s) != std::future_status::ready) return nullptr;
    return nlohmann::json::parse(answer.get());
  }

  // Guards scripts: the hub's post callback may run on a pool worker while the test reads the
  // vector.
  std::mutex mutex;
  std::vector<std::string> scripts;
  std::shared_ptr<EventHub> events = std::make_shared<EventHub>(
      [this](const std::string&, std::string script) {
        std::lock_guard lock(mutex);
        scripts.push_back(std::move(script));
      });
  Plugin area = event_area(events, TaskPool::start(2));
};

TEST_F(EventAreaTest, ArgumentsAreChecked) {
  // One past the largest EventId. The -1, beyond + 1 and 1.5 cases all get the same listener-id
  // error.
  const std::uint64_t beyond = std::uint64_t{std::numeric_limits<EventId>::max()} + 1;
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* error;
  } cases[] = {
      {"listen", {{"handler", 1}}, "invalid args `event` for command `listen`: expected a string"},
      {"listen", {{"event", "bad name"}, {"handler", 1}},
       "invalid event name `bad name`: only letters, digits, '-', '/', ':' and '_' are allowed"},
      {"listen", {{"event", "e"}, {"handler", "f"}},
       "invalid args `handler` for command `listen`: expected an integer"},
      {"emit", {{"event", "x'+alert(1)+'"}},
       "invalid event name `x'+alert(1)+'`: only letters, digits, '-', '/', ':' and '_' are "
       "allowed"},
      {"emit_to", {{"event", "e"}},
       "invalid args `target` for command `emit_to`: expected a window label"},
      {"unlisten", {{"event", "e"}, {"eventId", -1}},
       "invalid args `eventId` for command `unlisten`: expected a listener id"},
      {"unlisten", {{"event", "e"}, {"eventId", beyond + 1}},
       "invalid args `eventId` for command `unlisten`: expected a listener id"},
      {"unlisten", {{"event", "e"}, {"eventId", 1.5}},
       "invalid args `eventId` for command `unlisten`: expected a listener id"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.command, c.args), (nlohmann::json{{"err", c.error}})) << c.args.dump();
  }
}

TEST_F(EventAreaTest, OtherCommandsAreNotTaken) {
  CommandReply reply([](std::string) {});
  // Only the underscore form emit_to is an area command, so the dashed name is not claimed.
  EXPECT_FALSE(area.commands(
      CommandRequest{"plugin:event|emit-to", {{"event", "e"}}, CallerPage{}, std::nullopt, reply}));
}

TEST_F(EventAreaTest, AnIdBeyondTheRangeNeverReachesAnotherListener) {
  int heard = 0;
  EventId native = events->listen_native("main", "frontend-ready", [&](EventMessage) { ++heard; });
  // Keeping only the low 32 bits of this value gives native, yet unlisten must refuse it rather
  // than land on the native listener.
  const std::uint64_t wrapped = (std::uint64_t{1} << 32) + native;
  EXPECT_TRUE(call("unlisten", {{"event", "frontend-ready"}, {"eventId", wrapped}}).contains("err"));
  // Nor can a page remove the program's listener by its own id.
  EXPECT_EQ(call("unlisten", {{"event", "frontend-ready"}, {"eventId", native}}),
            (nlohmann::json{{"ok", nullptr}}));
  ASSERT_TRUE(events->emit("frontend-ready", nlohmann::json::object()));
  // heard is 1, so the native listener survived both unlisten calls.
  EXPECT_EQ(heard, 1);
}

TEST_F(EventAreaTest, ListenAnswersAnIdThatOnlyTheSamePageCanUnlisten) {
  auto id = call("listen", {{"event", "backend-ready"}, {"handler", 3}});
  ASSERT_TRUE(id["ok"].is_number_unsigned());
  // From another web view the same id answers ok with null but removes nothing, as the following
  // emit still posts one script.
  EXPECT_EQ(call("unlisten", {{"event", "backend-ready"}, {"eventId", id["ok"]}}, "other"),
            (nlohmann::json{{"ok", nullptr}}));
  ASSERT_TRUE(events->emit("backend-ready", "u"));
  {
    std::lock_guard lock(mutex);
    EXPECT_EQ(scripts.size(), 1u) << "another page removed the listener";
    scripts.clear();
  }
  // From the web view that listened, the id removes the listener, so the next emit posts nothing.
  EXPECT_EQ(call("unlisten", {{"event", "backend-ready"}, {"eventId", id["ok"]}}),
            (nlohmann::json{{"ok", nullptr}}));
  ASSERT_TRUE(events->emit("backend-ready", "u"));
  std::lock_guard lock(mutex);
  EXPECT_TRUE(scripts.empty());
}

TEST_F(EventAreaTest, AnEmitThatANativeListenerHearsRunsOnAWorkerBeforeTheAnswer) {
  std::promise<std::thread::id> heard_on;
  auto heard = heard_on.get_future();
  events->listen_native("main", "frontend-ready",
                        [&](EventMessage) { heard_on.set_value(std::this_thread::get_id()); });
  auto answer = call("emit", {{"event", "frontend-ready"}, {"payload", nlohmann::json::object()}});
  // The native listener has already run when call() returns, so the emit waited for it before
  // answering.
  ASSERT_EQ(heard.wait_for(0s), std::future_status::ready);
  // It ran on a worker, not on the thread that called commands().
  EXPECT_NE(heard.get(), std::this_thread::get_id());
  EXPECT_EQ(answer, (nlohmann::json{{"ok", nullptr}}));
}

// With only a page listener, the answer is sent inside commands() before it returns, and exactly
// one script is posted.
TEST_F(EventAreaTest, AnEmitThatOnlyPagesHearIsAnsweredOnTheSpot) {
  events->listen_page("main", "main", "progress", 1);
  std::optional<std::string> envelope;
  CommandReply reply([&](std::string text) { envelope = std::move(text); });
  area.commands(CommandRequest{"plugin:event|emit", {{"event", "progress"}, {"payload", 1}},
                               CallerPage{"main", "main", true, std::nullopt}, std::nullopt, reply});
  ASSERT_TRUE(envelope) << "not answered before the call returned";
  EXPECT_EQ(nlohmann::json::parse(*envelope), (nlohmann::json{{"ok", nullptr}}));
  std::lock_guard lock(mutex);
  EXPECT_EQ(scripts.size(), 1u);
}

}  // namespace
}  // namespace sorn::shell::areas
