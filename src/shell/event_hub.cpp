/*
 * EventHub keeps the page listeners and the program's native listeners in two lists under one
 * mutex. Both kinds draw ids from one counter. emit and emit_to both go through emit_filtered. It
 * checks the event name, serializes the payload once and copies the matching listeners while
 * holding the lock. After releasing the lock, it posts one dispatch script to each web view and
 * then calls each native listener under a guard.
 */
#include "shell/event_hub.h"

#include <algorithm>
#include <map>

#include "os/thread.h"
#include "shell/command.h"

namespace sorn::shell {

EventId EventHub::listen_native(std::string window_label, std::string event,
                                EventListener listener) {
  std::lock_guard lock(mutex_);
  // The counter starts at 1 and is shared by both kinds, so id 0 (EventMessage's default) is never
  // handed out.
  EventId id = next_id_++;
  native_.push_back({id, std::move(window_label), std::move(event), std::move(listener)});
  return id;
}

EventId EventHub::listen_page(std::string window_label, std::string webview_label,
                              std::string event, std::int64_t handler) {
  std::lock_guard lock(mutex_);
  EventId id = next_id_++;
  pages_.push_back({id, std::move(window_label), std::move(webview_label), std::move(event), handler});
  return id;
}

bool EventHub::has_native_listener(std::string_view event) {
  std::lock_guard lock(mutex_);
  return std::ranges::any_of(native_, [&](const NativeListener& l) { return l.event == event; });
}

void EventHub::unlisten_page(std::string_view webview_label, EventId id) {
  std::lock_guard lock(mutex_);
  std::erase_if(pages_, [&](const PageListener& l) {
    return l.id == id && l.webview_label == webview_label;
  });
}

void EventHub::forget_page_listeners(std::string_view webview_label) {
  std::lock_guard lock(mutex_);
  std::erase_if(pages_, [&](const PageListener& l) { return l.webview_label == webview_label; });
}

Result<void> EventHub::emit(std::string_view event, const nlohmann::json& payload) {
  return emit_filtered(nullptr, event, payload);
}

Result<void> EventHub::emit_to(std::string_view window_label, std::string_view event,
                               const nlohmann::json& payload) {
  // The copy gives emit_filtered a std::string to compare with the stored labels; a null pointer
  // there means "no window filter".
  std::string label(window_label);
  return emit_filtered(&label, event, payload);
}

std::string EventHub::dispatch_script(std::string_view event, const std::string& payload_json,
                                      const std::vector<std::int64_t>& handlers) {
  // The `&&` guard makes the script do nothing on a page that has no dispatch function. For
  // example, event "a" with payload text {"x":1} and handlers 3 and 5 gives
  // window.__SORN_EVENT_DISPATCH__&&window.__SORN_EVENT_DISPATCH__("a","{\"x\":1}",[3,5]);
  return "window.__SORN_EVENT_DISPATCH__&&window.__SORN_EVENT_DISPATCH__(" +
         to_json_text(std::string(event)) + "," + to_json_text(payload_json) + "," +
         to_json_text(handlers) + ");";
}

Result<void> EventHub::emit_filtered(const std::string* window_label, std::string_view event,
                                     const nlohmann::json& payload) {
  if (!is_valid_event_name(event)) {
    return make_error("invalid event name `" + std::string(event) +
                      "`: only letters, digits, '-', '/', ':' and '_' are allowed");
  }
  // Serialized once; every web view and every native listener gets the same text.
  std::string payload_json = to_json_text(payload);
  auto wanted = [&](const std::string& label, const std::string& name) {
    return name == event && (!window_label || label == *window_label);
  };

  // Grouping by web view means each page receives one script that carries all of its matching
  // handlers. Because the map is sorted, the scripts go out in label order.
  std::map<std::string, std::vector<std::int64_t>> handlers_by_webview;
  // Copies are taken, std::function included, so the calls can run after the lock is released.
  std::vector<NativeListener> natives;
  {
    std::lock_guard lock(mutex_);
    for (const auto& l : pages_) {
      if (wanted(l.window_label, l.event)) handlers_by_webview[l.webview_label].push_back(l.handler);
    }
    for (const auto& l : native_) {
      if (wanted(l.window_label, l.event)) natives.push_back(l);
    }
  }
  // Page listeners first, then the program's, outside the lock so that a
  // listener may emit or listen itself.
  for (auto& [webview, handlers] : handlers_by_webview) {
    post_script_(webview, dispatch_script(event, payload_json, handlers));
  }
  // A fault in one listener ends that listener's work only.
  for (auto& l : natives) {
    os::run_guarded("a listener of " + std::string(event),
                    [&] { l.listener(EventMessage{l.id, payload_json}); });
  }
  // A valid name always yields success, even when a listener faults.
  return {};
}

}  // namespace sorn::shell
