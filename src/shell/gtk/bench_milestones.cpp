#include "shell/gtk/bench_milestones.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "os/process_age.h"

namespace sorn::shell::gtk {
namespace {

constexpr const char* handler_name = "sorn_bench";

// The floor's page waits for "load" and two animation frames before it says
// it painted; DOMContentLoaded marks the page's own script running.
constexpr const char* milestone_script = R"JS((() => {
  const post = (name) => window.webkit.messageHandlers.sorn_bench.postMessage(name);
  document.addEventListener('DOMContentLoaded', () => post('dcl'));
  window.addEventListener('load', () =>
    requestAnimationFrame(() => requestAnimationFrame(() => post('painted'))));
})();)JS";

// Taken before main() runs, as near to its entry as a program can get.
struct Origin {
  gint64 monotonic_us = g_get_monotonic_time();
  std::optional<double> age_ms = os::process_age_ms();
};
const Origin origin;

// Only the first document of the first window: the page the program opens on.
bool watching = false;
bool committed = false, loaded = false, ran = false, painted = false;

void report(const char* milestone) {
  double since_main_ms = static_cast<double>(g_get_monotonic_time() - origin.monotonic_us) / 1e3;
  auto age = os::process_age_ms();
  std::printf("MILESTONE %s procstart_ms=%.1f main_ms=%.1f premain_ms=%.1f\n", milestone,
              age ? *age : -1.0, since_main_ms, origin.age_ms ? *origin.age_ms : -1.0);
  std::fflush(stdout);
}

void once(bool& done, const char* milestone) {
  if (done) return;
  done = true;
  report(milestone);
}

void on_milestone(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  GCharOwned name(jsc_value_to_string(webkit_javascript_result_get_js_value(result)));
  std::string_view text = name ? name.get() : "";
  if (text == "dcl") once(ran, "dom_content_loaded");
  if (text == "painted") once(painted, "painted");
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) once(committed, "load_committed");
  if (event == WEBKIT_LOAD_FINISHED) once(loaded, "load_finished");
}

}  // namespace

void watch_start_milestones(ShellWindow& window) {
  if (watching) return;
  watching = true;
  WebKitUserContentManager* manager = window.content.get();
  webkit_user_content_manager_register_script_message_handler(manager, handler_name);
  g_signal_connect(manager, "script-message-received::sorn_bench", G_CALLBACK(on_milestone),
                   nullptr);
  UserScriptOwned script(webkit_user_script_new(milestone_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                nullptr, nullptr));
  webkit_user_content_manager_add_script(manager, script.get());
  g_signal_connect(window.webview, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  report("view_ready");
}

}  // namespace sorn::shell::gtk
