#include "shell/gtk/gtk_app.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include "os/exit.h"
#include "shell/acl/url.h"
#include "shell/gtk/gtk_window.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/wk_app_scheme.h"
#include "shell/page_key.h"
#include "shell/platform.h"

namespace sorn::shell::gtk {
namespace {

// Persistent web storage, kept under the XDG data and cache folders by the
// application's identifier.
WebKitWebContext* make_web_context(const std::string& identifier) {
  gchar* data = g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr);
  gchar* cache = g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr);
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data, "base-cache-directory", cache, nullptr);
  g_free(data);
  g_free(cache);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

CallerPage caller_of(const ShellWindow& window) {
  CallerPage caller;
  caller.window_label = window.label;
  caller.webview_label = window.label;
  if (window.committed_url) {
    caller.is_local = window.committed_url->protocol == kAppScheme;
    caller.url = window.committed_url;
  }
  return caller;
}

}  // namespace

GtkApp::GtkApp(AppParts parts, AppContext context)
    : parts_(std::move(parts)), context_(std::move(context)) {}

GtkApp::~GtkApp() {
  if (web_context_) g_object_unref(web_context_);
}

Result<void> GtkApp::start() {
  auto key = new_page_key();
  if (!key) return make_error(key.error());
  page_key_ = std::move(*key);

  tasks_ = TaskPool::start(std::max(4u, std::thread::hardware_concurrency()));
  if (!tasks_) return make_error("cannot start the task pool");
  events_ = std::make_shared<EventHub>([self = weak_from_this()](const std::string& webview,
                                                                 std::string script) {
    if (auto app = self.lock()) app->post_script(webview, std::move(script));
  });
  router_ = std::make_unique<CommandRouter>(page_key_, context_.authority, events_, tasks_,
                                            parts_.plugins, parts_.command_handler);

  web_context_ = make_web_context(context_.config.identifier);
  register_app_scheme(web_context_, context_.assets);

  ApplicationHandle app = handle();
  for (const auto& plugin : parts_.plugins) {
    if (plugin.setup) plugin.setup(app);
  }
  return {};
}

Result<void> GtkApp::run() {
  for (const auto& entry : context_.config.windows) {
    if (!entry.create) continue;
    if (auto window = create_window(entry, entry, nullptr); !window) {
      return make_error("failed to create window `" + entry.label + "`: " + window.error());
    }
  }
  if (parts_.setup) {
    ApplicationHandle app = handle();
    if (auto done = parts_.setup(app); !done) return make_error("setup failed: " + done.error());
  }
  if (!windows_.empty()) gtk_main();
  // The last window has closed. Detached threads and pool workers may still
  // run, so the process ends here without static destructors.
  std::fflush(stderr);
  os::exit_now(0);
}

bool GtkApp::has_window(std::string_view label) const {
  return windows_.find(label) != windows_.end();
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
  auto built = build_shell_window(*this, web_context_, page_key_, window, webview,
                                  std::move(new_window_handler));
  WindowHandle handle(built->core);
  windows_.emplace(window.label, std::move(built));
  return handle;
}

void GtkApp::on_close_request(ShellWindow& window) {
  WindowHandle handle(window.core);
  for (const auto& listener : parts_.window_event_listeners) {
    listener(handle, WindowEvent{WindowEvent::Kind::CloseRequested});
  }
}

void GtkApp::on_destroyed(ShellWindow& window) {
  window.core->mark_closed();
  // The web view and its content manager outlive this handler briefly; they
  // must not call back into a window that is gone.
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(window.webview),
                                       &window);
  g_signal_handlers_disconnect_by_data(window.webview, &window);
  WindowHandle handle(window.core);
  for (const auto& listener : parts_.window_event_listeners) {
    listener(handle, WindowEvent{WindowEvent::Kind::Destroyed});
  }
  std::string label = window.label;
  events_->forget_page_listeners(label);
  windows_.erase(label);  // `window` is gone from here on
  if (windows_.empty()) gtk_main_quit();
}

void GtkApp::on_document_committed(ShellWindow& window) {
  events_->forget_page_listeners(window.label);
}

void GtkApp::on_command_message(ShellWindow& window, JSCValue* message,
                                WebKitScriptMessageReply* reply) {
  // Anything but a text goes unanswered by us; WebKit settles the page's
  // promise with undefined once the reply is dropped.
  if (!jsc_value_is_string(message)) return;
  gchar* text = jsc_value_to_string(message);
  std::string body = text ? text : "";
  g_free(text);

  webkit_script_message_reply_ref(reply);
  auto* js = JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)));
  // Answers may come from any thread; they reach WebKit on the main loop.
  CommandReply answer([reply, js](std::string envelope) {
    post_to_main([reply, js, envelope = std::move(envelope)] {
      JSCValue* value = jsc_value_new_string(js, envelope.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(js);
    });
  });
  bool ours = router_->route(body, caller_of(window), WindowHandle(window.core), answer);
  if (!ours) {
    webkit_script_message_reply_unref(reply);
    g_object_unref(js);
  }
}

void GtkApp::post_script(const std::string& webview_label, std::string script) {
  post_to_main([self = shared_from_this(), webview_label, script = std::move(script)] {
    if (ShellWindow* window = self->find_window(webview_label)) {
      webkit_web_view_evaluate_javascript(window->webview, script.c_str(),
                                          static_cast<gssize>(script.size()), nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
    }
  });
}

}  // namespace sorn::shell::gtk

namespace sorn::shell {

Result<void> run_application(AppParts parts, AppContext context) {
  if (!gtk_init_check(nullptr, nullptr)) {
    return make_error("cannot open the display: GTK could not be initialised");
  }
  auto app = std::make_shared<gtk::GtkApp>(std::move(parts), std::move(context));
  if (auto started = app->start(); !started) return started;
  return app->run();
}

}  // namespace sorn::shell
