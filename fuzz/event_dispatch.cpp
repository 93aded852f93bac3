// The event name rule and the path of a payload to the page script: an
// emission to a page listener posts one script, and the page, reading that
// script's arguments as JSON and then its payload text with JSON.parse, gets
// the event's name and exactly the payload that was emitted.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fuzz_check.h"
#include "os/utf8.h"
#include "shell/command.h"
#include "shell/event_hub.h"
#include "shell/json_limits.h"

namespace {

using sorn::fuzz::require;
namespace shell = sorn::shell;

constexpr std::string_view script_opening =
    "window.__SORN_EVENT_DISPATCH__&&window.__SORN_EVENT_DISPATCH__(";
constexpr std::string_view script_closing = ");";

bool allowed_in_name(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '/' || c == ':' || c == '_';
}

// The payload a page would send: its JSON text when that parses within the
// nesting bound, otherwise the bytes as one string (which may hold invalid
// UTF-8, as a program's own payload might).
nlohmann::json payload_of(std::string_view text) {
  if (!shell::json_nesting_exceeds(text)) {
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    if (!parsed.is_discarded()) return parsed;
  }
  return std::string(text);
}

}  // namespace

// The first line is the event name, the rest the payload.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::size_t end = rest.find('\n');
  const std::string_view name = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);

  bool valid = !name.empty();
  for (char c : name) valid = valid && allowed_in_name(c);
  require(shell::is_valid_event_name(name) == valid, "the name rule");

  const nlohmann::json payload = payload_of(rest);
  std::vector<std::string> scripts;
  std::vector<std::string> heard;
  shell::EventHub hub([&](const std::string& webview, std::string script) {
    require(webview == "view", "the script goes to the listening web view");
    scripts.push_back(std::move(script));
  });
  hub.listen_page("main", "view", std::string(name), 7);
  hub.listen_page("main", "view", std::string(name), -1);
  hub.listen_native("main", std::string(name),
                    [&](shell::EventMessage message) { heard.push_back(message.payload); });

  const auto emitted = hub.emit(name, payload);
  require(emitted.ok() == valid, "only a valid name is emitted");
  if (!valid) {
    require(scripts.empty() && heard.empty(), "an invalid name reaches no listener");
    return 0;
  }
  require(scripts.size() == 1 && heard.size() == 1, "each listener hears the event once");

  // What the page receives: the script's arguments, read as the JSON they
  // are written in, then the payload text read with JSON.parse.
  const std::string& script = scripts.front();
  require(sorn::os::is_valid_utf8(script), "the script is valid UTF-8");
  for (unsigned char c : script) require(c >= 0x20, "the script holds no control characters");
  require(script.starts_with(script_opening) && script.ends_with(script_closing),
          "the script calls the page's dispatch function once");
  const std::string_view arguments(script.data() + script_opening.size(),
                                   script.size() - script_opening.size() - script_closing.size());
  // Appended, not "[" + text: GCC 12 warns falsely (-Wrestrict) on that
  // operator+ at -O3, and the main build treats warnings as errors.
  std::string array_text = "[";
  array_text.append(arguments).append("]");
  const auto args = nlohmann::json::parse(array_text, nullptr, false);
  require(args.is_array() && args.size() == 3, "the arguments are three JSON values");
  require(args[0] == std::string(name), "the page gets the event's name");
  require(args[1].is_string(), "the payload comes as JSON text");
  require(args[2] == nlohmann::json::array({7, -1}), "the page gets its own handler ids");
  const std::string& payload_text = args[1].get_ref<const std::string&>();
  require(payload_text == heard.front(), "pages and the program get the same payload text");
  const auto received = nlohmann::json::parse(payload_text, nullptr, false);
  require(!received.is_discarded(), "the payload text parses");
  // Invalid UTF-8 in a string is replaced on the way; anything else arrives
  // as it was sent.
  if (!payload.is_string() || sorn::os::is_valid_utf8(payload.get_ref<const std::string&>())) {
    require(received == payload, "the page gets the payload as it was sent");
  } else {
    require(received.is_string(), "a string with invalid UTF-8 arrives as a string");
  }
  return 0;
}
