// A page's command message from its text to the permission decision:
// the router with the program's real authority and the shell's real event
// area, called by a page that the input describes.
//
// Whatever the text, a message without the run's key reaches nothing and
// gets no answer; every other message gets exactly one answer envelope; and
// a command reaches a handler only when the authority grants it to the caller.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/app_context.h"
#include "fuzz_check.h"
#include "shell/areas/event.h"
#include "shell/command_router.h"

namespace {

using sorn::fuzz::require;
using sorn::fuzz::take_line;
namespace shell = sorn::shell;

constexpr std::string_view page_key = "0123456789abcdef0123456789abcdef";

const std::shared_ptr<const shell::PermissionAuthority>& real_authority() {
  static const auto authority = [] {
    auto context = sorn::context::build_app_context();
    require(context.ok(), "the program's context builds");
    return context->authority;
  }();
  return authority;
}

// Never used: the page listeners that the messages add have no native
// listener beside them, so every emission is answered on the spot.
const std::shared_ptr<shell::TaskPool>& idle_pool() {
  static const auto pool = shell::TaskPool::start(1);
  return pool;
}

}  // namespace

// The first byte's bits: 1 puts the run's key opening before each message,
// 2 makes the caller an app page, 4 and 8 give its window and web view
// another label than "main". Then a line with the caller's document URL,
// then the messages, one after another, split at NUL bytes (which JSON
// text never holds raw), so that a listen can precede an emit.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string_view url_text = take_line(rest);

  shell::CallerPage caller;
  caller.is_local = (flags & 2) != 0;
  caller.window_label = (flags & 4) ? "other" : "main";
  caller.webview_label = (flags & 8) ? "other" : "main";
  if (auto url = shell::parse_url(url_text)) caller.url = std::move(*url);

  std::vector<std::string> handled;
  std::vector<std::string> scripts;
  auto events = std::make_shared<shell::EventHub>(
      [&](const std::string&, std::string script) { scripts.push_back(std::move(script)); });
  shell::Plugin event_area = shell::areas::event_area(events, idle_pool());
  auto real_commands = std::move(event_area.commands);
  event_area.commands = [&](shell::CommandRequest request) {
    handled.push_back(request.name);
    return real_commands(std::move(request));
  };
  const shell::CommandRouter router(std::string(page_key), real_authority(), {event_area},
                                    [&](shell::CommandRequest request) {
                                      handled.push_back(request.name);
                                      return false;
                                    });
  const std::string key_opening = std::string(R"({"key":")").append(page_key).append(R"(",)");

  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    std::string message = (flags & 1) ? key_opening : std::string();
    message.append(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

    handled.clear();
    std::vector<std::string> answers;
    {
      const shell::CommandReply reply(
          [&](std::string envelope) { answers.push_back(std::move(envelope)); });
      const bool routed = router.route(message, caller, std::nullopt, reply);
      require(routed == message.starts_with(key_opening),
              "exactly the messages with the run's key are taken");
      if (!routed) {
        require(answers.empty() && handled.empty(), "a message without the key runs nothing");
        continue;
      }
      require(handled.size() <= 1, "one message reaches at most one handler");
      for (const std::string& name : handled) {
        require(real_authority()->check(name, caller).ok(), "a handler runs only a granted command");
      }
    }
    // The reply's last copy is gone, so any answer owed has been given.
    require(answers.size() == 1, "a taken message gets exactly one answer");
    const auto envelope = nlohmann::json::parse(answers.front(), nullptr, false);
    require(envelope.is_object() && envelope.size() == 1 &&
                (envelope.contains("ok") ||
                 (envelope.contains("err") && envelope["err"].is_string())),
            "the answer is one ok or err envelope");
  }
  for (const std::string& script : scripts) {
    require(script.starts_with("window.__SORN_EVENT_DISPATCH__&&"),
            "a page hears an event only through its dispatch function");
  }
  return 0;
}
