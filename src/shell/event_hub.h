#pragma once
// Event listeners of pages and of the program, and emitting to them.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"
#include "shell/events.h"

namespace sorn::shell {

// Any thread: one lock guards the listener lists and is never held while a
// listener runs or a script is posted.
class EventHub {
 public:
  // Posts a script to the named web view's current page, from any thread.
  using ScriptPoster = std::function<void(const std::string& webview_label, std::string script)>;

  explicit EventHub(ScriptPoster post_script) : post_script_(std::move(post_script)) {}

  // A program listener on one window; called synchronously on the emitting
  // thread for events emitted to all or to that window.
  EventId listen_native(std::string window_label, std::string event, EventListener listener);
  // Whether a program listener of `event` exists.
  bool has_native_listener(std::string_view event);

  // A page listener: `handler` is the page's own id for its callback.
  EventId listen_page(std::string window_label, std::string webview_label, std::string event,
                      std::int64_t handler);
  // Removes a listener that the page in `webview_label` registered; the
  // program's listeners and other pages' are out of its reach.
  void unlisten_page(std::string_view webview_label, EventId id);
  // The web view shows a new document: its page listeners are gone.
  void forget_page_listeners(std::string_view webview_label);

  // Emits to every page listener (through a script posted to each web view)
  // and then to every native listener, on the calling thread.
  Result<void> emit(std::string_view event, const nlohmann::json& payload);
  // The same, limited to the listeners of one window.
  Result<void> emit_to(std::string_view window_label, std::string_view event,
                       const nlohmann::json& payload);

  // The script that calls a page's listeners. The name and the payload's
  // JSON text appear in it only as JSON string literals, which the page
  // parses itself, so the payload arrives exactly as sent.
  static std::string dispatch_script(std::string_view event, const std::string& payload_json,
                                     const std::vector<std::int64_t>& handlers);

 private:
  struct NativeListener {
    EventId id;
    std::string window_label;
    std::string event;
    EventListener listener;
  };
  struct PageListener {
    EventId id;
    std::string window_label;
    std::string webview_label;
    std::string event;
    std::int64_t handler;
  };

  Result<void> emit_filtered(const std::string* window_label, std::string_view event,
                             const nlohmann::json& payload);

  ScriptPoster post_script_;
  std::mutex mutex_;
  EventId next_id_ = 1;
  std::vector<NativeListener> native_;
  std::vector<PageListener> pages_;
};

}  // namespace sorn::shell
