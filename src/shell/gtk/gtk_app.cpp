/*
 * GtkApp is the GTK and WebKit back end. start builds the runtime and the web context, registers
 * the app scheme and runs the plug-ins' setup; run then creates the configured windows, calls the
 * program's setup and enters gtk_main. Window signals return through the on_* handlers, which keep
 * the runtime's listeners and resources in step with each document. Messages from pages go to the
 * runtime's router, and the answers reach WebKit on the main loop. Work sent between threads holds
 * only a weak reference to the app, so it is dropped once the app is gone.
 */
#include "shell/gtk/gtk_app.h"

#include <gio/gio.h>

#include <algorithm>

#include "shell/gtk/gtk_file_dialog.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/wk_app_scheme.h"

namespace sorn::shell::gtk {
namespace {

// Persistent web storage, kept under the XDG data and cache folders by the
// application's identifier.
GObjectRef<WebKitWebContext> make_web_context(const std::string& identifier) {
  // Both strings are freed at scope end. With the identifier "x.y", data goes to "<user data
  // dir>/x.y" and cache to "<user cache dir>/x.y".
  GCharOwned data(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
  GCharOwned cache(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
  auto manager = GObjectRef<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
      "base-data-directory", data.get(), "base-cache-directory", cache.get(), nullptr));
  return GObjectRef<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(manager.get()));
}

CallerPage caller_of(const ShellWindow& window) {
  CallerPage caller;
  caller.window_label = window.label;
  // Each window has one web view that carries the window's label; post_script and the event hub
  // look pages up by that label.
  caller.webview_label = window.label;
  if (window.committed_url) {
    // is_local is true only for a page committed on the app scheme. Without a committed URL, the
    // caller keeps its defaults.
    caller.is_local = window.committed_url->protocol == app_scheme;
    caller.url = window.committed_url;
  }
  return caller;
}

// A page's pending answer: the WebKit reply and the page's JavaScript
// context. Whichever thread lets go of it last, it is answered and released
// on the main loop.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* js)
      : reply_(ScriptMessageReplyRef::share(reply)), js_(GObjectRef<JSCContext>::share(js)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    // Moving both references into an empty closure posted to the main loop makes the final unref
    // happen there, whichever thread drops the last owner.
    post_to_main([reply = std::move(reply_), js = std::move(js_)] {});
  }

  // Main thread.
  void answer(const std::string& envelope) const {
    // adopt is used because jsc_value_new_string returns a new reference.
    auto value = GObjectRef<JSCValue>::adopt(jsc_value_new_string(js_.get(), envelope.c_str()));
    webkit_script_message_reply_return_value(reply_.get(), value.get());
  }

 private:
  ScriptMessageReplyRef reply_;
  GObjectRef<JSCContext> js_;
};

}  // namespace

GtkApp::GtkApp(AppParts parts, AppContext context)
    : parts_(std::move(parts)), context_(std::move(context)) {}

GtkApp::~GtkApp() = default;

Result<void> GtkApp::start() {
  // If GtkApp is not held by a shared_ptr, weak_from_this is empty and every posted script is
  // dropped.
  auto runtime = Runtime::start(parts_, context_, states_, [self = weak_from_this()](
                                                      const std::string& webview, std::string script) {
    if (auto app = self.lock()) app->post_script(webview, std::move(script));
  });
  if (!runtime) return make_error(runtime.error());
  runtime_ = std::move(*runtime);
  // Without an authority, the list of origins starts empty.
  if (context_.authority) interface_origins_ = granted_page_origins(*context_.authority);

  web_context_ = make_web_context(context_.config.identifier);
  // This must come before any window is created, because every window is built on web_context_.
  register_app_scheme(web_context_.get(), context_.assets);

  ApplicationHandle app = handle();
  for (const auto& plugin : parts_.plugins) {
    if (plugin.setup) plugin.setup(app);
  }
  return {};
}

Result<void> GtkApp::run() {
  for (const auto& entry : context_.config.windows) {
    if (!entry.create) continue;
    // The same entry configures both the window and its web view. The first failure stops the
    // loop, and windows already made stay open.
    if (auto window = create_window(entry, entry, nullptr); !window) {
      return make_error("failed to create window `" + entry.label + "`: " + window.error());
    }
  }
  if (parts_.setup) {
    ApplicationHandle app = handle();
    if (auto done = parts_.setup(app); !done) return make_error("setup failed: " + done.error());
  }
  // With no windows, run returns at once without entering the main loop.
  if (!windows_.empty()) gtk_main();
  return {};
}

bool GtkApp::has_window(std::string_view label) const {
  return windows_.find(label) != windows_.end();
}

std::vector<std::string> GtkApp::window_labels() const {
  std::vector<std::string> labels;
  for (const auto& entry : windows_) labels.push_back(entry.first);
  return labels;
}

ShellWindow* GtkApp::find_window(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

Result<WindowHandle> GtkApp::create_window(const WindowEntry& window, const WindowEntry& webview,
                                           NewWindowHandler new_window_handler) {
  if (has_window(window.label)) {
    return make_error("a window with the label `" + window.label + "` already exists");
  }
  std::vector<std::string> scripts;
  if (context_.config.with_global_page_interface) {
    // Without the global interface, windows get no page scripts.
    scripts = runtime_->page_scripts(interface_origins_);
  }
  auto built = build_shell_window(*this, web_context_.get(), scripts, interface_origins_, window,
                                  webview, std::move(new_window_handler));
  WindowHandle handle(built->core);
  windows_.emplace(window.label, std::move(built));
  return handle;
}

Result<void> GtkApp::open_with_default_handler(const std::string& url) {
  GError* raw_error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw_error)) {
    GErrorOwned error(raw_error);
    return make_error(error ? error->message : "unknown error");
  }
  return {};
}

void GtkApp::show_file_dialog(FileDialogRequest request, FileDialogAnswer answer) {
  gtk::show_file_dialog(std::move(request), std::move(answer));
}

void GtkApp::open_page_interface_to(const Url& url) {
  auto origin = web_origin_of(url);
  if (!origin) return;
  // The check and the update run on the main thread, so a duplicate origin never triggers a second
  // renewal.
  post_to_main([self = weak_from_this(), origin = std::move(*origin)] {
    auto app = self.lock();
    if (!app || std::ranges::find(app->interface_origins_, origin) != app->interface_origins_.end()) {
      return;
    }
    app->interface_origins_.push_back(origin);
    app->renew_page_scripts();
  });
}

void GtkApp::renew_page_scripts() {
  if (!context_.config.with_global_page_interface) return;
  auto scripts = runtime_->page_scripts(interface_origins_);
  // Every open window gets the new scripts, not only windows created later.
  for (auto& [label, window] : windows_) install_page_scripts(*window, scripts, interface_origins_);
}

void GtkApp::on_close_request(ShellWindow& window) {
  WindowHandle handle(window.core);
  for (const auto& listener : parts_.window_event_listeners) {
    listener(handle, WindowEvent{WindowEvent::Kind::CloseRequested});
  }
}

void GtkApp::on_destroyed(ShellWindow& window) {
  // Marked closed first, so handles held elsewhere see the window as closed before the listeners
  // run.
  window.core->mark_closed();
  // The web view and its content manager outlive this handler briefly; they
  // must not call back into a window that is gone.
  g_signal_handlers_disconnect_by_data(window.content.get(), &window);
  g_signal_handlers_disconnect_by_data(window.webview, &window);
  WindowHandle handle(window.core);
  for (const auto& listener : parts_.window_event_listeners) {
    listener(handle, WindowEvent{WindowEvent::Kind::Destroyed});
  }
  std::string label = window.label;
  runtime_->events().forget_page_listeners(label);
  runtime_->resources().close_all(label);
  windows_.erase(label);  // `window` is gone from here on
  // Destroying the last window ends gtk_main, and run returns.
  if (windows_.empty()) gtk_main_quit();
}

void GtkApp::on_document_committed(ShellWindow& window) {
  // A new document behaves like a fresh page: the old page's listeners and resources are dropped,
  // as they are when the window is destroyed.
  runtime_->events().forget_page_listeners(window.label);
  runtime_->resources().close_all(window.label);
}

void GtkApp::on_command_message(ShellWindow& window, JSCValue* message,
                                WebKitScriptMessageReply* reply) {
  // Anything but a text goes unanswered by us; WebKit settles the page's
  // promise with undefined once the reply is released.
  if (!jsc_value_is_string(message)) return;
  GCharOwned text(jsc_value_to_string(message));
  std::string_view body = text ? text.get() : "";

  // Shared ownership lets copies of the answer on several threads refer to one reply, which is
  // released only after the last of them lets go.
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  // Answers may come from any thread; they reach WebKit on the main loop.
  CommandReply answer([pending](std::string envelope) {
    post_to_main([pending, envelope = std::move(envelope)] { pending->answer(envelope); });
  });
  // The router may call `answer` from any thread; the post above brings it back to the main loop.
  runtime_->router().route(body, caller_of(window), WindowHandle(window.core), std::move(answer));
}

void GtkApp::post_script(const std::string& webview_label, std::string script) {
  post_to_main([self = weak_from_this(), webview_label, script = std::move(script)] {
    auto app = self.lock();
    if (!app) return;
    // The label is resolved when the script runs, so a script for a window closed in the meantime
    // is dropped. The evaluation's result is ignored.
    if (ShellWindow* window = app->find_window(webview_label)) {
      webkit_web_view_evaluate_javascript(window->webview, script.c_str(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  });
}

}  // namespace sorn::shell::gtk
