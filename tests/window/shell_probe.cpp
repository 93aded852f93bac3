// A program of the window tests: the shell with the program's real context
// and plug-ins, whose main window reports on standard error what pages get
// back from the command channel. Lines start with "PROBE ".
//
// Environment: PROBE_NAVIGATE=<url> sends the main window there once the
// app page has reported (after the first frontend-ready only; the probe
// prints the id of its frontend-ready listener as "PROBE-LISTENER ...").
// PROBE_REPLACE_ICON=1 gives the window another icon at set-up and then has
// reapply_window_icon set the default one again.
// PROBE_UA_OVERRIDE=1 has the app page run the user-agent override script
// instead of the command checks, once as the page is and once with a
// stand-in userAgentData, reporting after each. PROBE_PRINT_KEY=1 prints the
// page key that the first keyed message carried ("PROBE-KEY <key>"), so that
// a test can look for it in what a hostile page captured. PROBE_FAULTS=1 adds
// a throwing and a recording listener of "probe-fault", emits it once from
// the main loop, and starts a thread whose body throws.
//
// Page commands besides probe_report: probe_drop and probe_drop_later take
// the call and drop its reply unanswered, at once on the main thread or
// later on another thread; probe_open_interface_to {url} gives the page
// interface to that URL's origin.

#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "main/main_window.h"
#include "main/user_agent_override.h"
#include "main/window_appearance.h"
#include "probe_program.h"
#include "os/diagnostics.h"
#include "shell/fatal.h"
#include "shell/plugins/shell.h"
#include "os/thread.h"
#include "shell/acl/url.h"

namespace {

using namespace sorn;

// Travels from the page through the program and back as data, never code.
const char* const echo_payload =
    R"JS({"text": "\"');alert(1);//</script><script>x()</script>\u2028", "n": [1, null, true]})JS";

// Runs in the app page once it has emitted frontend-ready.
std::string app_page_check(const char* navigate) {
  std::string script = "const ECHO_PAYLOAD = " + std::string(echo_payload) + ";" + R"JS(
(async () => {
  const outcome = async (cmd, args) => {
    try { return { ok: await window.__SORN__.core.invoke(cmd, args) }; }
    catch (error) { return { err: error }; }
  };
  const report = {
    page: 'app',
    origin: location.href,
    listen: await outcome('plugin:event|listen', { event: 'probe', handler: 1 }),
    set_title: await outcome('plugin:window|set_title', { title: 'x' }),
    echo: await new Promise(async (resolve) => {
      await window.__SORN__.event.listen('probe-echo', (event) => resolve(event.payload));
      await window.__SORN__.event.emit('probe-echo', ECHO_PAYLOAD);
    }),
    frame_has_interface: await new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.srcdoc = '<p>frame</p>';
      frame.onload = () => resolve(!!frame.contentWindow.__SORN__);
      document.body.appendChild(frame);
    }),
  };
  await window.__SORN__.core.invoke('probe_report', report);
)JS";
  if (navigate) script += "  location.href = " + shell::to_json_text(navigate) + ";\n";
  script += "})();";
  return script;
}

// Records every console line of the page, as texts, before anything else
// writes one.
constexpr const char* console_recorder = R"JS(
window.__probeConsole = [];
for (const level of ['log', 'info', 'warn', 'error', 'debug', 'trace']) {
  const original = console[level];
  console[level] = (...args) => {
    window.__probeConsole.push([level, ...args.map(String)]);
    return original.apply(console, args);
  };
}
)JS";

// Gives the page a userAgentData of its own, inherited the way a browser's
// would be.
constexpr const char* stand_in_user_agent_data = R"JS(
Object.defineProperty(Navigator.prototype, 'userAgentData', {
  configurable: true,
  get() { return { brands: [{ brand: 'Stand-in', version: '1' }], mobile: true, platform: 'Linux' }; },
});
)JS";

std::string ua_report(const std::string& page) {
  return R"JS(
window.__SORN__.core.invoke('probe_report', {
  page: )JS" + shell::to_json_text(page) + R"JS(,
  hasUserAgentData: 'userAgentData' in navigator,
  navigatorOwnNames: Object.getOwnPropertyNames(navigator),
  brands: navigator.userAgentData ? navigator.userAgentData.brands : null,
  console: window.__probeConsole.slice(),
});
)JS";
}

// Every evaluation is posted to the main loop in order, so each report sees
// the evaluations before it done.
void run_user_agent_override(const shell::WindowHandle& window) {
  UserAgentSettings immediately;
  immediately.url_change_pause = std::chrono::milliseconds(0);
  (void)window.eval(console_recorder);
  url_change_user_agent_thread(window, ua_override_script, immediately);
  (void)window.eval(ua_report("ua-absent"));
  (void)window.eval("window.__probeConsole.length = 0;" + std::string(stand_in_user_agent_data));
  url_change_user_agent_thread(window, ua_override_script, immediately);
  (void)window.eval(ua_report("ua-stand-in"));
}

void replace_then_reapply_icon(const shell::WindowHandle& window) {
  const std::vector<std::uint8_t> opaque_red = [] {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < 16 * 16; ++i) pixels.insert(pixels.end(), {0xFF, 0x00, 0x00, 0xFF});
    return pixels;
  }();
  if (auto other = shell::Icon::from_rgba(opaque_red, 16, 16)) (void)window.set_icon(*other);
  reapply_window_icon(window);
}

bool probe_commands(shell::CommandRequest request) {
  if (request.name == "probe_report") {
    os::eprint_line("PROBE " + shell::to_json_text(request.args));
    request.reply.resolve(nullptr);
    return true;
  }
  if (request.name == "probe_drop") return true;  // the request and its reply end here
  if (request.name == "probe_drop_later") {
    std::thread([reply = request.reply] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }).detach();
    return true;
  }
  if (request.name == "probe_open_interface_to") {
    auto url = shell::parse_url(request.args.value("url", ""));
    auto app = request.window ? request.window->app_handle() : std::nullopt;
    if (!url || !app) return false;
    app->core().open_page_interface_to(*url);
    request.reply.resolve(nullptr);
    return true;
  }
  return false;
}

// Sees every message of every content manager before the shell does.
gboolean print_page_key(GSignalInvocationHint*, guint count, const GValue* values, gpointer) {
  static bool printed = false;
  if (printed || count < 2) return TRUE;
  auto* message = static_cast<JSCValue*>(g_value_get_object(&values[1]));
  if (!message || !jsc_value_is_string(message)) return TRUE;
  char* text = jsc_value_to_string(message);
  std::string_view body = text;
  constexpr std::string_view opening = R"({"key":")";
  if (body.starts_with(opening)) {
    body.remove_prefix(opening.size());
    os::eprint_line("PROBE-KEY " + std::string(body.substr(0, body.find('"'))));
    printed = true;
  }
  g_free(text);
  return TRUE;
}

void print_page_keys() {
  g_type_class_unref(g_type_class_ref(WEBKIT_TYPE_USER_CONTENT_MANAGER));
  guint signal = g_signal_lookup("script-message-with-reply-received", WEBKIT_TYPE_USER_CONTENT_MANAGER);
  g_signal_add_emission_hook(signal, 0, print_page_key, nullptr, nullptr);
}

// A native listener that throws, heard on the main loop and (when a page
// emits it) on a worker, and a thread whose body throws: each must end only
// its own work.
void add_faults(const shell::WindowHandle& window) {
  static const std::thread::id main_thread = std::this_thread::get_id();
  (void)window.listen("probe-fault", [](shell::EventMessage) {
    throw std::runtime_error("the probe's listener broke");
  });
  (void)window.listen("probe-fault", [](shell::EventMessage message) {
    const bool on_main = std::this_thread::get_id() == main_thread;
    os::eprint_line(std::string("PROBE-HEARD probe-fault ") + (on_main ? "main " : "worker ") +
                    message.payload);
  });
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      [](gpointer data) {
        (void)static_cast<shell::WindowHandle*>(data)->emit("probe-fault", "from the main loop");
        return G_SOURCE_REMOVE;
      },
      new shell::WindowHandle(window),
      [](gpointer data) { delete static_cast<shell::WindowHandle*>(data); });
  (void)os::spawn_detached([] { throw std::runtime_error("the probe's thread broke"); });
}

Result<void> probe_setup(shell::ApplicationHandle& app) {
  auto window = create_main_window(app);
  if (!window) shell::fatal_main_thread("failed to create main window: " + window.error());
  if (std::getenv("PROBE_REPLACE_ICON")) replace_then_reapply_icon(*window);
  if (std::getenv("PROBE_PRINT_KEY")) print_page_keys();
  if (std::getenv("PROBE_FAULTS")) add_faults(*window);
  const char* navigate = std::getenv("PROBE_NAVIGATE");
  const bool ua_override = std::getenv("PROBE_UA_OVERRIDE") != nullptr;
  // Pages of a test may emit frontend-ready again: only the first one, the
  // loading page's, starts the checks.
  auto first = std::make_shared<std::atomic<bool>>(true);
  auto listener = window->listen("frontend-ready", [window = *window, navigate, ua_override,
                                                    first](shell::EventMessage message) {
    os::eprint_line("PROBE-FRONTEND-READY " + message.payload);
    if (!first->exchange(false)) return;
    if (ua_override) {
      run_user_agent_override(window);
    } else {
      (void)window.eval(app_page_check(navigate));
    }
  });
  if (listener) os::eprint_line("PROBE-LISTENER frontend-ready " + std::to_string(*listener));
  return {};
}

}  // namespace

int main() { sorn::window_test::run_probe_program(probe_commands, probe_setup); }
