#pragma once
// Event listeners of pages and of the program, and emitting to them.

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/events.h"
#include "result.h"

namespace sorn::shell {

class EventHub {
 public:
  // Posts a script to the named web view's current page, from any thread.
  using ScriptPoster = std::function<void(const std::string& webview_label, std::string script)>;

  explicit EventHub(ScriptPoster post_script) : post_script_(std::move(post_script)) {}

  // A program listener on one window; called synchronously on the emitting
  // thread for events emitted to all or to that window.
  EventId listen_native(std::string window_label, std::string event, EventListener listener);

  // A page listener: `handler` is the page's own id for its callback.
  EventId listen_page(std::string window_label, std::string webview_label, std::string event,
                      std::int64_t handler);
  void unlisten(EventId id);
  // The web view shows a new document: its page listeners are gone.
  void forget_page_listeners(std::string_view webview_label);

  // Emits to every page listener (through a script posted to each web view)
  // and then to every native listener, on the calling thread.
  Result<void> emit(std::string_view event, const nlohmann::json& payload);
  // The same, limited to the listeners of one window.
  Result<void> emit_to(std::string_view window_label, std::string_view event,
                       const nlohmann::json& payload);

  // The script that calls a page's listeners; name and payload appear in it
  // only as JSON literals.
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
