// Runs the embedded loading page in a plain WebKit web view, without the
// shell, with a page interface of its own (or none), and checks what the page
// shows and calls. Needs a display; prints each failed check and exits 1.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "context/embedded/embedded_assets.h"

namespace {

// The page's host wait, shortened from its default through its own URL.
constexpr int host_wait_ms = 500;
// The base URI for load_html: besides giving the page its location, its query string shortens the
// page's host wait, and the 500 there must match host_wait_ms, which the timing checks below
// measure against.
constexpr const char* page_uri = "app://localhost/index.html?hostWaitMs=500";

// Each failed check adds one, and main exits with 1 when any did.
int failures = 0;

// Prints nothing on success; on failure prints "FAILED: what", followed by "; seen: X" only when
// seen is not empty.
void check(bool ok, const std::string& what, const std::string& seen = "") {
  if (ok) return;
  ++failures;
  std::fprintf(stderr, "FAILED: %s%s%s\n", what.c_str(), seen.empty() ? "" : "; seen: ", seen.c_str());
}

// Runs the default main context, blocking per iteration, so WebKit callbacks and load signals keep
// being handled until a one-shot timeout sets the local flag. The source removes itself when it
// fires, so nothing touches the flag after return.
void pump_for(int ms) {
  bool done = false;
  g_timeout_add(ms, [](gpointer flag) {
    *static_cast<bool*>(flag) = true;
    return G_SOURCE_REMOVE;
  }, &done);
  while (!done) g_main_context_iteration(nullptr, TRUE);
}

// State shared between the load-changed handler set up in main and the test functions. load_page
// waits on loaded, and the navigation check reads committed_uri and committed_at.
struct Probe {
  WebKitWebView* view = nullptr;
  bool loaded = false;
  std::string committed_uri;
  gint64 committed_at = 0;  // monotonic microseconds
};

// The script's value as text (JSON.stringify it for objects).
std::string eval(Probe& probe, const std::string& script) {
  // The completion callback writes into this stack object, and the loop below does not return
  // until the callback has set done.
  struct Pending {
    bool done = false;
    std::string text;
  } pending;
  // A length of -1 means the script text ends at its NUL; there is no world name, source URI or
  // cancellable.
  webkit_web_view_evaluate_javascript(
      probe.view, script.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* p = static_cast<Pending*>(data);
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (value != nullptr) {
          // jsc_value_to_string converts the way String() does: true gives "true", 5 gives "5",
          // undefined gives "undefined", and an object gives "[object Object]".
          char* text = jsc_value_to_string(value);
          p->text = text;
          g_free(text);
          g_object_unref(value);
        } else {
          // A thrown script yields text starting "<script error: ", so it never equals an expected
          // value and shows up as the seen text of the failed check.
          p->text = std::string("<script error: ") + error->message + ">";
          g_error_free(error);
        }
        p->done = true;
      },
      &pending);
  while (!pending.done) g_main_context_iteration(nullptr, TRUE);
  return pending.text;
}

// Wrapping in Boolean() makes any truthy value read back as "true". The condition is polled with
// at least 10 ms of pumping between evaluations; for example, a timeout of 2000 gives a deadline
// 2,000,000 microseconds ahead.
bool wait_for(Probe& probe, const std::string& condition, int timeout_ms) {
  const gint64 deadline = g_get_monotonic_time() + gint64{timeout_ms} * 1000;
  while (g_get_monotonic_time() < deadline) {
    if (eval(probe, "Boolean(" + condition + ")") == "true") return true;
    pump_for(10);
  }
  return false;
}

// Loads the page afresh with `setup` run at document start, before the
// page's own script.
void load_page(Probe& probe, const std::string& page, const std::string& setup) {
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(probe.view);
  // Drops the previous test's set-up, so a fake interface from an earlier load cannot leak into
  // this one.
  webkit_user_content_manager_remove_all_scripts(content);
  // Top frame only, at document start, so the recorder's setInterval wrapper and any __SORN__
  // definition exist before the page's own script reads them.
  WebKitUserScript* script = webkit_user_script_new(setup.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // Cleared before loading, so the flag from the previous load cannot end the wait below at once.
  probe.loaded = false;
  webkit_web_view_load_html(probe.view, page.c_str(), page_uri);
  while (!probe.loaded) g_main_context_iteration(nullptr, TRUE);
}

// Records when the page started checking and reading, and what it wrote to
// the console. Times are read from Date.now(), the clock the page judges its
// wait by: on a busy virtual machine the wall clock can step away from the
// monotonic one by tens of milliseconds.
constexpr const char* recorder = R"js(
  window.__probe = { start: Date.now(), checks: [], failedAt: null, consoleErrors: [],
                     initialStatus: null, waitStart: null };
  // The page's wait starts when it sets up its checks.
  const setInterval = window.setInterval;
  window.setInterval = (handler, ms, ...rest) => {
    if (__probe.waitStart === null) __probe.waitStart = Date.now() - __probe.start;
    return setInterval(handler, ms, ...rest);
  };
  console.error = (...args) => __probe.consoleErrors.push(args.map(String));
  document.addEventListener("DOMContentLoaded", () => {
    const status = document.getElementById("status");
    __probe.initialStatus = status.textContent;
    new MutationObserver(() => {
      if (status.textContent === "Unable to start" && __probe.failedAt === null)
        __probe.failedAt = Date.now() - __probe.start;
    }).observe(status, { childList: true, characterData: true, subtree: true });
  });
)js";

const std::string status_text = "document.getElementById('status').textContent";
const std::string error_text = "document.getElementById('error').textContent";
const std::string error_shown = "document.getElementById('error').classList.contains('show')";

// The getter logs every read of __SORN__ as milliseconds since the recorder started, and always
// returns undefined, so the page never finds an interface and must give up after its wait.
void page_without_interface_gives_up_after_the_wait(Probe& probe, const std::string& page) {
  load_page(probe, page, std::string(recorder) + R"js(
    Object.defineProperty(window, "__SORN__", {
      configurable: true,
      get() { __probe.checks.push(Date.now() - __probe.start); return undefined; },
    });
  )js");
  // Allows the 500 ms wait plus 10 s of slack on a slow machine, 10,500 ms in all.
  check(wait_for(probe, "__probe.failedAt !== null", host_wait_ms + 10000),
        "status turns to \"Unable to start\"");
  const std::string initial = eval(probe, "__probe.initialStatus");
  // Read from the value the recorder stored at DOMContentLoaded, before any later status change.
  check(initial == "Preparing your library...", "initial status", initial);

  // Timers may fire late on a busy machine, never early: the checks are at
  // least 100 ms apart, and the page gives up at the first check that finds
  // the wait over, not before.
  const std::string checks = eval(probe, "JSON.stringify(__probe.checks)");
  // 99 rather than 100 absorbs Date.now() rounding: with waitStart 3, checks [103, 204] pass, but
  // [103, 190] fail.
  const std::string spaced = eval(probe,
      "__probe.checks.every((t, i) => t >= (i === 0 ? __probe.waitStart : __probe.checks[i - 1]) + 99)");
  check(spaced == "true", "a check every 100 ms, the first after 100 ms", checks);
  // Date.now() has whole milliseconds: 2 ms of slack either way.
  const std::string gave_up_in_time = eval(probe,
      "(() => { const c = __probe.checks.map((t) => t - __probe.waitStart), n = c.length;"
      "  return n >= 2 && c[n - 1] > " + std::to_string(host_wait_ms - 2) +
      "      && c[n - 2] <= " + std::to_string(host_wait_ms + 2) +
      "      && __probe.failedAt >= __probe.checks[n - 1]; })()");
  // With check times relative to waitStart, c = [100, …, 500, 600] passes (600 > 498 and 500 <=
  // 502), while giving up at c = [.., 300, 400] fails because 400 is not above 498. At least two
  // checks are needed.
  check(gave_up_in_time == "true", "failure at the first check after the wait", checks);
  check(eval(probe, error_text) ==
            "Detail: Desktop integration is unavailable. Please start Sorn from its installed application.",
        "error detail", eval(probe, error_text));
  check(eval(probe, error_shown) == "true", "error box has class show");
}

// A page interface that confirms each listener 30 ms late and logs the order.
constexpr const char* fake_interface = R"js(
  __probe.calls = [];
  __probe.handlers = {};
  window.__SORN__ = { event: {
    listen(name, handler) {
      __probe.calls.push("listen " + name);
      __probe.handlers[name] = handler;
      return new Promise((resolve) => setTimeout(() => {
        __probe.calls.push("listened " + name);
        resolve(__probe.calls.length);
      }, 30));
    },
    emit(name, payload) {
      __probe.calls.push("emit " + name + " " + JSON.stringify(payload));
      return Promise.resolve();
    },
  } };
)js";

// The fake interface confirms each listen 30 ms late, so the exact five-call order proves the page
// awaits each listen before starting the next one and before emitting frontend-ready.
void page_with_interface_announces_itself_and_follows_the_backend(Probe& probe, const std::string& page) {
  load_page(probe, page, std::string(recorder) + fake_interface);
  check(wait_for(probe, "__probe.calls.length === 5", 2000), "page registers and emits");
  const std::string calls = eval(probe, "JSON.stringify(__probe.calls)");
  check(calls ==
            R"(["listen backend-ready","listened backend-ready","listen backend-error",)"
            R"("listened backend-error","emit frontend-ready {}"])",
        "both listeners confirmed before frontend-ready", calls);
  // The status the page shows while it waits for a backend event.
  check(eval(probe, status_text) == "Connecting to backend...", "connecting status", eval(probe, status_text));

  // Calls the handler the page registered, with an event object carrying the payload, as the
  // interface would deliver it.
  eval(probe, "__probe.handlers['backend-error']({ payload: 'Backend exited: ExitStatus(ExitStatus(1))' })");
  check(eval(probe, status_text) == "Unable to start", "status after backend-error", eval(probe, status_text));
  check(eval(probe, error_text) == "Detail: Backend exited: ExitStatus(ExitStatus(1))", "backend error detail",
        eval(probe, error_text));
  check(eval(probe, error_shown) == "true", "error box shown after backend-error");

  // A backend-ready after the error still opens the backend, 400 ms later.
  probe.committed_uri.clear();
  // committed_uri was just cleared, so the loop below waits for this navigation's commit rather
  // than the earlier load's. sent_at is taken before the handler runs, so the measured delay
  // includes the evaluation.
  const gint64 sent_at = g_get_monotonic_time();
  // An about:blank URL commits without any server, and its fragment makes the committed URI
  // distinct.
  eval(probe, "__probe.handlers['backend-ready']({ payload: 'about:blank#port-5123' })");
  check(eval(probe, status_text) == "Opening your books...", "opening status", eval(probe, status_text));
  check(eval(probe, error_shown) == "true", "error box left visible until the navigation");
  // A 3 s deadline in microseconds, pumped 5 ms at a time until a commit is recorded.
  const gint64 deadline = g_get_monotonic_time() + 3'000'000;
  while (probe.committed_uri.empty() && g_get_monotonic_time() < deadline) pump_for(5);
  check(probe.committed_uri == "about:blank#port-5123", "navigates to the event's URL", probe.committed_uri);
  // For example, a commit 420,000 microseconds after sent_at gives 420 and passes. The upper bound
  // of 1499 leaves room for a slow machine.
  const gint64 delay_ms = (probe.committed_at - sent_at) / 1000;
  check(delay_ms >= 400 && delay_ms < 1500, "navigation 400 ms after backend-ready", std::to_string(delay_ms));
}

// listen rejects with a bare string, so the page has to report that string as the detail, log it
// through console.error, and never emit frontend-ready.
void refused_registration_is_reported(Probe& probe, const std::string& page) {
  load_page(probe, page, std::string(recorder) + R"js(
    __probe.emitted = false;
    window.__SORN__ = { event: {
      listen() { return Promise.reject("Command plugin:event|listen not allowed by ACL"); },
      emit() { __probe.emitted = true; return Promise.resolve(); },
    } };
  )js");
  check(wait_for(probe, "__probe.failedAt !== null", 2000), "status turns to \"Unable to start\"");
  check(eval(probe, error_text) == "Detail: Command plugin:event|listen not allowed by ACL",
        "refusal detail", eval(probe, error_text));
  // The recorder's console.error stores one array of String()-ed arguments per call, so one call
  // with a label and the reason gives exactly one inner array of two texts.
  const std::string console = eval(probe, "JSON.stringify(__probe.consoleErrors)");
  check(console == R"([["Failed to connect to backend:","Command plugin:event|listen not allowed by ACL"]])",
        "console line", console);
  // The flag stays false when emit is never called, and String(false) reads back as "false".
  check(eval(probe, "__probe.emitted") == "false", "frontend-ready not emitted");
}

}  // namespace

int main(int argc, char** argv) {
  // WebKit needs a display, so without one the run fails at once rather than hanging or crashing
  // in gtk_init.
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "FAILED: DISPLAY is not set; run under xvfb-run\n");
    return 1;
  }
  gtk_init(&argc, &argv);

  // An empty result means the embedded page could not be decoded. Otherwise its HTML text is
  // loaded by every test.
  const auto page = sorn::context::embedded_assets.get("/index.html");
  if (!page) {
    std::fprintf(stderr, "FAILED: the embedded page does not decode\n");
    return 1;
  }

  Probe probe;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  // All three tests share this one view and Probe. Each load_page replaces the scripts and loads
  // the page again, so each test starts from a fresh document.
  probe.view = WEBKIT_WEB_VIEW(webkit_web_view_new());
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(probe.view));
  // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK.
  // FINISHED ends load_page's wait, and COMMITTED records where the view went and when, in
  // monotonic microseconds.
  g_signal_connect(probe.view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event,
                                                               gpointer data) {
    auto* p = static_cast<Probe*>(data);
    if (event == WEBKIT_LOAD_FINISHED) p->loaded = true;
    if (event == WEBKIT_LOAD_COMMITTED) {
      p->committed_uri = webkit_web_view_get_uri(view);
      p->committed_at = g_get_monotonic_time();
    }
  }), &probe);
  gtk_widget_show_all(window);

  // The second test leaves the view on about:blank; the third test's load_page replaces it.
  page_without_interface_gives_up_after_the_wait(probe, *page);
  page_with_interface_announces_itself_and_follows_the_backend(probe, *page);
  refused_registration_is_reported(probe, *page);

  gtk_widget_destroy(window);
  if (failures == 0) std::fprintf(stderr, "plain_page_probe: all checks passed\n");
  // Any failed check makes the exit status 1; a failure to start has already returned 1 above.
  return failures == 0 ? 0 : 1;
}
