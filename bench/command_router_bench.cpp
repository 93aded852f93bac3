// One page message through the command channel's gate, as the web view's
// message handler passes it: a fresh reply per message, the real permission
// set, the run's page key.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "context/allowed_commands.h"
#include "context/permission_catalogue.h"
#include "shell/application.h"
#include "shell/areas/event.h"
#include "shell/command_router.h"

namespace {

using namespace sorn::shell;
using sorn::Result;

constexpr const char* page_key = "3f9a1c07be52d48e6a0f17c29b3d85e4";

// A window with no platform behind it: the router only asks for its label.
class IdleWindow : public WindowCore {
 public:
  const std::string& label() const override { return label_; }
  Result<void> emit(std::string_view, const nlohmann::json&) override { return {}; }
  Result<EventId> listen(std::string_view, EventListener) override { return 1u; }
  Result<void> eval(std::string) override { return {}; }
  Result<void> set_theme(Theme) override { return {}; }
  Result<void> set_icon(Icon) override { return {}; }
  Result<NativeWindow> native_window() override { return NativeWindow{X11Window{}}; }
  Result<WindowState> state() override { return WindowState{}; }
  Result<WebviewState> webview_state() override { return WebviewState{}; }
  Result<void> toggle_maximize() override { return {}; }
  Result<void> toggle_devtools() override { return {}; }
  std::optional<ApplicationHandle> app_handle() override { return std::nullopt; }

 private:
  std::string label_ = "main";
};

CallerPage caller_at(const char* url, bool is_local) {
  return {"main", "main", is_local, *parse_url(url)};
}

std::string message(const char* cmd, const nlohmann::json& args, const char* key = page_key) {
  return CommandRouter::envelope(key, nlohmann::json(cmd).dump(), args.dump());
}

struct RouterSetup {
  RouterSetup() {
    auto table = sorn::context::build_allowed_command_table(sorn::context::build_permission_catalogue());
    if (!table) throw std::runtime_error(table.error());
    events = std::make_shared<EventHub>([](const std::string&, std::string) {});
    router = std::make_unique<CommandRouter>(
        page_key,
        runtime_authority_new(sorn::context::build_permission_catalogue(), std::move(*table)),
        std::vector<Plugin>{areas::event_area(events, TaskPool::start(1))},
        [](CommandRequest request) {
          if (request.name != "get_library_stats") return false;
          request.reply.resolve(nlohmann::json{{"books", 12}});
          return true;
        });
  }

  // The answer envelope of one call, "" when the message was dropped.
  std::string answer_of(const std::string& text, const CallerPage& caller) {
    std::string answer;
    CommandReply reply([&answer](std::string envelope) { answer = std::move(envelope); });
    router->route(text, caller, WindowHandle(window), reply);
    return answer;
  }

  // Whether the case takes the path it is named after: its answer starts
  // with `expected` ("" for a dropped message).
  bool takes_path(benchmark::State& state, const std::string& text, const CallerPage& caller,
                  std::string_view expected) {
    std::string answer = answer_of(text, caller);
    if (expected.empty() ? answer.empty() : answer.starts_with(expected)) return true;
    state.SkipWithError(("unexpected answer: " + answer).c_str());
    return false;
  }

  // Routes `text` with a new reply per message, the way each page message arrives.
  void route(benchmark::State& state, const std::string& text, const CallerPage& caller,
             std::string_view expected) {
    if (!takes_path(state, text, caller, expected)) return;
    std::size_t answered_bytes = 0;
    for (auto _ : state) {
      CommandReply reply([&answered_bytes](std::string envelope) { answered_bytes += envelope.size(); });
      bool ours = router->route(text, caller, WindowHandle(window), reply);
      benchmark::DoNotOptimize(ours);
    }
    benchmark::DoNotOptimize(answered_bytes);
  }

  std::shared_ptr<EventHub> events;
  std::unique_ptr<CommandRouter> router;
  std::shared_ptr<IdleWindow> window = std::make_shared<IdleWindow>();
};

void BM_Route_WrongKeyDropped(benchmark::State& state) {
  RouterSetup setup;
  setup.route(state,
              message("plugin:fs|read_file", {{"path", "/tmp/a.txt"}},
                      "ffffffffffffffffffffffffffffffff"),
              caller_at("http://127.0.0.1:5001/library", false), "");
}
BENCHMARK(BM_Route_WrongKeyDropped);

void BM_Route_RemotePageRefused(benchmark::State& state) {
  RouterSetup setup;
  setup.route(state, message("plugin:fs|read_file", {{"path", "/etc/passwd"}}),
              caller_at("https://example.org/page.html", false),
              R"({"err":"Command plugin:fs|read_file not allowed by ACL"})");
}
BENCHMARK(BM_Route_RemotePageRefused);

void BM_Route_AppCommandFromAppPage(benchmark::State& state) {
  RouterSetup setup;
  setup.route(state, message("get_library_stats", nlohmann::json::object()),
              caller_at("app://localhost/index.html", true), R"({"ok":{"books":12}})");
}
BENCHMARK(BM_Route_AppCommandFromAppPage);

void BM_Route_EventListenFromBackendPage(benchmark::State& state) {
  RouterSetup setup;
  const std::string text = message("plugin:event|listen", {{"event", "library://changed"}, {"handler", 7}});
  const CallerPage caller = caller_at("http://127.0.0.1:5001/library?view=grid", false);
  if (!setup.takes_path(state, text, caller, R"({"ok":)")) return;
  // Every listen adds a listener; dropping them now and then, untimed, keeps
  // the hub the size a page's listeners make it.
  std::size_t routed = 0;
  std::size_t answered_bytes = 0;
  for (auto _ : state) {
    CommandReply reply([&answered_bytes](std::string envelope) { answered_bytes += envelope.size(); });
    benchmark::DoNotOptimize(setup.router->route(text, caller, WindowHandle(setup.window), reply));
    if (++routed % 4096 == 0) {
      state.PauseTiming();
      setup.events->forget_page_listeners("main");
      state.ResumeTiming();
    }
  }
  benchmark::DoNotOptimize(answered_bytes);
}
BENCHMARK(BM_Route_EventListenFromBackendPage);

// An event that nobody listens to, as a backend page emits it: the channel
// and the hub and nothing else, the case bench/run times end to end.
void BM_Route_EventEmitFromBackendPage(benchmark::State& state) {
  RouterSetup setup;
  setup.route(state,
              message("plugin:event|emit",
                      {{"event", "bench-ping"}, {"payload", {{"seq", 7}, {"text", "hello"}}}}),
              caller_at("http://127.0.0.1:5001/", false), R"({"ok":null})");
}
BENCHMARK(BM_Route_EventEmitFromBackendPage);

}  // namespace
