/*
 * Implements the "event" plug-in: one EventCommands value holds the shared event hub and task pool
 * and serves listen, unlisten, emit and emit_to. Its call operator checks the command name and the
 * event name for all four, then hands the request to the matching method, which reads its own
 * arguments and answers the reply. An emit runs inline, or on a pool worker when the event has
 * native listeners.
 */
#include "shell/areas/event.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace sorn::shell::areas {
namespace {

struct EventCommands {
  std::shared_ptr<EventHub> events;
  std::shared_ptr<TaskPool> tasks;

  bool operator()(CommandRequest request) const;
  void listen(const CommandRequest& request, const std::string& event) const;
  void unlisten(const CommandRequest& request) const;
  void emit(CommandRequest request, const std::string& event, bool to_target) const;
};

// Words a bad argument as "invalid args `key` for command `command`: expected want"; absent and
// wrongly typed keys read alike.
std::string bad_argument(std::string_view key, std::string_view command, std::string_view want) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: expected " + std::string(want);
}

// nlohmann's find answers end() on a non-object, so args that are not an object give null for
// every key.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

bool EventCommands::operator()(CommandRequest request) const {
  std::string_view name = request.name;
  // Without a '|', npos + 1 wraps to 0 and the whole name is taken as the command.
  std::string_view command = name.substr(name.find('|') + 1);
  if (command != "listen" && command != "unlisten" && command != "emit" && command != "emit_to") {
    return false;
  }
  // The event name is required and checked for all four commands, unlisten included, before any
  // command-specific argument.
  const nlohmann::json* event = member(request.args, "event");
  if (!event || !event->is_string()) {
    request.reply.reject(bad_argument("event", command, "a string"));
    return true;
  }
  const std::string& event_name = event->get_ref<const std::string&>();
  if (!is_valid_event_name(event_name)) {
    request.reply.reject("invalid event name `" + event_name +
                         "`: only letters, digits, '-', '/', ':' and '_' are allowed");
    return true;
  }
  if (command == "listen") {
    listen(request, event_name);
  } else if (command == "unlisten") {
    unlisten(request);
  } else {
    emit(std::move(request), std::string(event_name), command == "emit_to");
  }
  return true;
}

void EventCommands::listen(const CommandRequest& request, const std::string& event) const {
  const nlohmann::json* handler = member(request.args, "handler");
  if (!handler || !handler->is_number_integer()) {
    request.reply.reject(bad_argument("handler", "listen", "an integer"));
    return;
  }
  // Resolves with whatever listen_page answers for the caller's window and web view, the event and
  // the page's handler number.
  request.reply.resolve(events->listen_page(request.caller.window_label,
                                            request.caller.webview_label, event,
                                            handler->get<std::int64_t>()));
}

void EventCommands::unlisten(const CommandRequest& request) const {
  // Ids are never narrowed: one out of range names no listener at all.
  const nlohmann::json* id = member(request.args, "eventId");
  // A negative id fails is_number_unsigned, and one above EventId's maximum is refused before
  // get<EventId> could narrow it.
  if (!id || !id->is_number_unsigned() ||
      id->get<std::uint64_t>() > std::numeric_limits<EventId>::max()) {
    request.reply.reject(bad_argument("eventId", "unlisten", "a listener id"));
    return;
  }
  events->unlisten_page(request.caller.webview_label, id->get<EventId>());
  request.reply.resolve(nullptr);
}

void EventCommands::emit(CommandRequest request, const std::string& event, bool to_target) const {
  std::optional<std::string> target;
  if (to_target) {
    const nlohmann::json* t = member(request.args, "target");
    // emit_to takes the target as a plain label string or as an object with a string "label", such
    // as {"label": "main"}; anything else is rejected before emitting.
    if (t && t->is_string()) {
      target = t->get<std::string>();
    } else if (t && t->is_object() && member(*t, "label") && (*t)["label"].is_string()) {
      target = (*t)["label"].get<std::string>();
    } else {
      request.reply.reject(bad_argument("target", "emit_to", "a window label"));
      return;
    }
  }
  auto payload_it = request.args.find("payload");
  // An absent payload is sent as JSON null; a present one is moved out of the request, which this
  // method owns by value.
  nlohmann::json payload =
      payload_it == request.args.end() ? nlohmann::json() : std::move(*payload_it);
  // The closure owns copies of all it needs, the reply included, so it can still run after this
  // call has returned.
  auto run = [events = events, target = std::move(target), event, payload = std::move(payload),
              reply = request.reply] {
    auto emitted = target ? events->emit_to(*target, event, payload) : events->emit(event, payload);
    if (emitted) {
      reply.resolve(nullptr);
    } else {
      reply.reject(emitted.error());
    }
  };
  // Native listeners may take their time: they run on a worker so the main
  // loop goes on. Page listeners alone need no other thread.
  if (events->has_native_listener(event)) {
    tasks->spawn(std::move(run));
  } else {
    run();
  }
}

}  // namespace

Plugin event_area(std::shared_ptr<EventHub> events, std::shared_ptr<TaskPool> tasks) {
  Plugin plugin;
  plugin.name = "event";
  plugin.commands = EventCommands{std::move(events), std::move(tasks)};
  return plugin;
}

}  // namespace sorn::shell::areas
