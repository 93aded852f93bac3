#include "shell/command_router.h"

#include <cstdint>

namespace sorn::shell {
namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// Compares without stopping at the first difference, so the time taken says
// nothing about how much of a guessed key was right.
bool same_key(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* string_member(const nlohmann::json& object, const char* key) {
  const auto* value = member(object, key);
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

CommandRouter::CommandRouter(std::string page_key,
                             std::shared_ptr<const PermissionAuthority> authority,
                             std::shared_ptr<EventHub> events, std::shared_ptr<TaskPool> tasks,
                             std::vector<Plugin> plugins, CommandHandler app_handler)
    : page_key_(std::move(page_key)),
      authority_(std::move(authority)),
      events_(std::move(events)),
      tasks_(std::move(tasks)),
      plugins_(std::move(plugins)),
      app_handler_(std::move(app_handler)) {}

bool CommandRouter::route(std::string_view message, const CallerPage& caller,
                          std::optional<WindowHandle> window, CommandReply reply) const {
  auto parsed = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return false;
  const std::string* key = string_member(parsed, "key");
  if (!key || !same_key(*key, page_key_)) return false;

  const std::string* cmd = string_member(parsed, "cmd");
  if (!cmd || cmd->empty()) {
    reply.reject("invalid command message: \"cmd\" must be a non-empty string");
    return true;
  }
  const nlohmann::json* args = member(parsed, "args");
  if (!args || !args->is_object()) {
    reply.reject("invalid command message: \"args\" of " + *cmd + " must be an object");
    return true;
  }
  if (authority_) {
    if (auto granted = authority_->check(*cmd, caller); !granted) {
      reply.reject(granted.error());
      return true;
    }
  }

  CommandRequest request{*cmd, *args, caller.webview_label, std::move(window), reply};
  std::string_view name = *cmd;
  if (!name.starts_with(kPluginPrefix)) {
    if (!app_handler_ || !app_handler_(std::move(request))) reply.reject(command_not_found(name));
    return true;
  }
  std::string_view rest = name.substr(kPluginPrefix.size());
  std::size_t bar = rest.find('|');
  std::string_view area = rest.substr(0, bar);
  if (bar != std::string_view::npos && area == "event") {
    run_event_command(rest.substr(bar + 1), std::move(request));
    return true;
  }
  for (const auto& plugin : plugins_) {
    if (bar != std::string_view::npos && plugin.name == area) {
      if (!plugin.commands(std::move(request))) reply.reject(command_not_found(name));
      return true;
    }
  }
  reply.reject(command_not_found(name));
  return true;
}

void CommandRouter::run_event_command(std::string_view command, CommandRequest request) const {
  const auto& args = request.args;
  const CommandReply& reply = request.reply;
  const std::string* event = string_member(args, "event");
  if (!event) {
    reply.reject("invalid args `event` for command `" + std::string(command) +
                 "`: expected a string");
    return;
  }
  if (!is_valid_event_name(*event)) {
    reply.reject("invalid event name `" + *event +
                 "`: only letters, digits, '-', '/', ':' and '_' are allowed");
    return;
  }

  if (command == "listen") {
    const auto* handler = member(args, "handler");
    if (!handler || !handler->is_number_integer()) {
      reply.reject("invalid args `handler` for command `listen`: expected an integer");
      return;
    }
    std::string window_label = request.window ? request.window->label() : std::string();
    reply.resolve(events_->listen_page(window_label, request.webview_label, *event,
                                       handler->get<std::int64_t>()));
    return;
  }
  if (command == "unlisten") {
    const auto* id = member(args, "eventId");
    if (!id || !id->is_number_unsigned()) {
      reply.reject("invalid args `eventId` for command `unlisten`: expected an integer");
      return;
    }
    events_->unlisten(id->get<EventId>());
    reply.resolve(nullptr);
    return;
  }
  if (command == "emit" || command == "emit_to") {
    std::optional<std::string> target;
    if (command == "emit_to") {
      const auto* t = member(args, "target");
      if (t && t->is_string()) {
        target = t->get<std::string>();
      } else if (t && t->is_object() && string_member(*t, "label")) {
        target = *string_member(*t, "label");
      } else {
        reply.reject("invalid args `target` for command `emit_to`: expected a window label");
        return;
      }
    }
    const auto* payload_member = member(args, "payload");
    nlohmann::json payload = payload_member ? *payload_member : nlohmann::json();
    // A page's emission runs on a worker: native listeners may take their time
    // without holding the main loop, and the page hears back once they return.
    tasks_->spawn([events = events_, target = std::move(target), name = *event,
                   payload = std::move(payload), reply] {
      auto emitted = target ? events->emit_to(*target, name, payload) : events->emit(name, payload);
      if (emitted) {
        reply.resolve(nullptr);
      } else {
        reply.reject(emitted.error());
      }
    });
    return;
  }
  reply.reject(command_not_found("plugin:event|" + std::string(command)));
}

}  // namespace sorn::shell
