/*
 * Builds and drives one shell window: a GtkWindow with a single WebKitWebView, its own content
 * manager, the page scripts, and signal handlers that route commits, command messages, new-window
 * requests, close and destroy back to GtkApp. build_shell_window wires everything with the
 * ShellWindow's address as signal data, applies the window keys, installs the scripts and loads
 * the start URI last. GtkWindowCore is the handle side, callable from any thread. It holds the app
 * weakly with an open flag, and reaches the window by posting work to the main loop and looking
 * the window up again by label, so work for a window destroyed in between is dropped.
 * native_window blocks on a promise that is answered either by that work or by its destructor.
 */
#include "shell/gtk/gtk_window.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include <future>
#include <string_view>

#include "shell/gtk/gtk_app.h"
#include "shell/gtk/main_loop.h"
#include "shell/gtk/wk_app_scheme.h"
#include "shell/gtk/wk_popup_window.h"
#ifdef SORN_BENCH_MILESTONES
#include "shell/gtk/bench_milestones.h"
#endif

namespace sorn::shell::gtk {
namespace {

// This name is also the detail of the signal connected in build_shell_window ("::sorn"), so the
// two must change together.
constexpr const char* channel_name = "sorn";

// External URLs pass unchanged; app pages go under app_scheme on host localhost with leading
// slashes stripped, so both "/index.html" and "index.html" become app_scheme +
// "://localhost/index.html".
std::string start_uri(const WindowUrl& url) {
  if (url.kind == WindowUrl::Kind::External) return url.value;
  std::string_view path = url.value;
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  return std::string(app_scheme) + "://localhost/" + std::string(path);
}

// Returning TRUE tells WebKit this handler has taken the message and will answer through `reply`,
// so answering is up to the app's on_command_message.
gboolean on_command_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* reply, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  window->app->on_command_message(*window, message, reply);
  return TRUE;
}

// Only the commit is used, since that is when the view's URI names the new document. A missing or
// unparseable URI clears committed_url rather than keeping the previous page's URL, and the field
// is updated before the app is told.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* window = static_cast<ShellWindow*>(data);
  const char* uri = webkit_web_view_get_uri(view);
  auto parsed = parse_url(uri ? uri : "");
  window->committed_url = parsed ? std::optional<Url>(std::move(*parsed)) : std::nullopt;
  window->app->on_document_committed(*window);
}

// The shell decides every new window itself: an allowed one opens as a plain
// window of its own, never as a web view related to this one (which would
// share this one's content manager, scripts and message handler).
GtkWidget* on_create_web_view(WebKitWebView* view, WebKitNavigationAction* action, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  std::string url = uri ? uri : "";
  // With no handler every request is allowed; the handler gets a default NewWindowFeatures, not
  // the features the page asked for.
  NewWindowDecision decision = NewWindowDecision::Allow;
  if (window->new_window_handler) decision = window->new_window_handler(url, NewWindowFeatures{});
  if (decision == NewWindowDecision::Allow) {
    open_popup_window(webkit_web_view_get_context(view), url);
  }
  // Returning nullptr means WebKit creates no related view; an allowed popup has already been
  // opened as a separate view in the same web context.
  return nullptr;
}

gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  window->app->on_close_request(*window);
  // on_close_request runs before GTK's default handling, which then destroys the window and so
  // fires "destroy" and on_destroy.
  return FALSE;  // the shell closes the window
}

void on_destroy(GtkWidget*, gpointer data) {
  auto* window = static_cast<ShellWindow*>(data);
  window->app->on_destroyed(*window);
}

// A missing minimum side becomes 0 and a missing maximum side G_MAXSHORT, e.g. max_width 800 alone
// gives a maximum of 800×32767. A position needs both x and y; with only one of them it is ignored
// and `center` applies if set.
void apply_window_keys(GtkWindow* w, const WindowEntry& e) {
  gtk_window_set_title(w, e.title.c_str());
  gtk_window_set_default_size(w, static_cast<int>(e.width), static_cast<int>(e.height));
  GdkGeometry limits{};
  int hints = 0;
  if (e.min_width || e.min_height) {
    limits.min_width = static_cast<int>(e.min_width.value_or(0));
    limits.min_height = static_cast<int>(e.min_height.value_or(0));
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (e.max_width || e.max_height) {
    limits.max_width = e.max_width ? static_cast<int>(*e.max_width) : G_MAXSHORT;
    limits.max_height = e.max_height ? static_cast<int>(*e.max_height) : G_MAXSHORT;
    hints |= GDK_HINT_MAX_SIZE;
  }
  if (hints) gtk_window_set_geometry_hints(w, nullptr, &limits, static_cast<GdkWindowHints>(hints));
  if (e.x && e.y) {
    gtk_window_move(w, static_cast<int>(*e.x), static_cast<int>(*e.y));
  } else if (e.center) {
    gtk_window_set_position(w, GTK_WIN_POS_CENTER);
  }
  gtk_window_set_resizable(w, e.resizable);
  gtk_window_set_decorated(w, e.decorations);
  gtk_window_set_deletable(w, e.closable);
  gtk_window_set_keep_above(w, e.always_on_top);
  gtk_window_set_keep_below(w, e.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(w, e.skip_taskbar);
  gtk_window_set_accept_focus(w, e.focusable);
  gtk_window_set_focus_on_map(w, e.focus);
  // These are applied only when true; false leaves GTK's default and does not undo anything.
  if (e.visible_on_all_workspaces) gtk_window_stick(w);
  if (e.maximized) gtk_window_maximize(w);
  if (e.fullscreen) gtk_window_fullscreen(w);
  if (e.theme) apply_theme(w, *e.theme);
}

// Each view gets its own settings object. `devtools` changes the setting only when present, so
// WebKit's default holds otherwise, and JavaScript is on unless javascript_disabled is set.
WebKitWebView* make_web_view(WebKitWebContext* web_context, WebKitUserContentManager* manager,
                             const WindowEntry& e) {
  auto settings = GObjectRef<WebKitSettings>::adopt(webkit_settings_new());
  if (e.user_agent) webkit_settings_set_user_agent(settings.get(), e.user_agent->c_str());
  if (e.devtools) webkit_settings_set_enable_developer_extras(settings.get(), *e.devtools);
  webkit_settings_set_enable_javascript(settings.get(), !e.javascript_disabled);
  // A page restored from the back/forward cache runs none of its scripts
  // again, while the shell has forgotten its listeners: every page loads anew.
  webkit_settings_set_enable_page_cache(settings.get(), FALSE);
  // web-context and user-content-manager are construct-only properties of WebKitWebView, so they
  // must be passed here and cannot be set afterwards.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                            "user-content-manager", manager, "settings",
                                            settings.get(), nullptr));
  if (e.background_color) {
    const Color& c = *e.background_color;
    // Channels go from 0–255 to GdkRGBA's 0.0–1.0, e.g. 128 becomes about 0.502.
    GdkRGBA rgba{c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0};
    webkit_web_view_set_background_color(view, &rgba);
  }
  return view;
}

}  // namespace

void install_page_scripts(ShellWindow& window, const std::vector<std::string>& scripts,
                          const std::vector<PageOrigin>& origins) {
  // WebKit matches these by scheme and host only; the shell's script checks
  // the exact origin before it takes the key.
  std::vector<std::string> patterns{std::string(app_scheme) + "://*/*"};
  for (const auto& origin : origins) patterns.push_back(origin.scheme + "://" + origin.host + "/*");
  std::vector<const gchar*> allow;
  for (const auto& pattern : patterns) allow.push_back(pattern.c_str());
  allow.push_back(nullptr);

  WebKitUserContentManager* manager = window.content.get();
  webkit_user_content_manager_remove_all_scripts(manager);
  for (const auto& text : scripts) {
    // The owner drops this reference after add_script, which keeps one of its own.
    UserScriptOwned script(webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                  allow.data(), nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
  }
}

// The content manager and its handler come before the view because the manager is fixed when the
// view is constructed, and the scripts come before load_uri so the first document gets them at
// document start. Signal data is the heap ShellWindow, whose address stays the same after the
// unique_ptr is moved to its owner.
std::unique_ptr<ShellWindow> build_shell_window(GtkApp& app, WebKitWebContext* web_context,
                                                const std::vector<std::string>& page_scripts,
                                                const std::vector<PageOrigin>& origins,
                                                const WindowEntry& window_entry,
                                                const WindowEntry& webview_entry,
                                                NewWindowHandler new_window_handler) {
  auto window = std::make_unique<ShellWindow>();
  window->app = &app;
  window->label = window_entry.label;
  window->new_window_handler = std::move(new_window_handler);
  // weak_from_this works only because GtkApp is held by a shared_ptr; the core never keeps the app
  // alive.
  window->core = std::make_shared<GtkWindowCore>(app.weak_from_this(), window_entry.label);

  window->content = GObjectRef<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  // Every frame can post to the handler; only a message with the page key,
  // which only permitted top-level pages get, runs anything.
  webkit_user_content_manager_register_script_message_handler_with_reply(window->content.get(),
                                                                         channel_name, nullptr);
  g_signal_connect(window->content.get(), "script-message-with-reply-received::sorn",
                   G_CALLBACK(on_command_message), window.get());

  window->window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  apply_window_keys(window->window, window_entry);
  // The default icon is applied only when it is present and from_rgba accepts its pixels;
  // otherwise the window has no icon and no error is reported.
  if (auto icon = app.context().default_window_icon) {
    if (auto pixels = Icon::from_rgba(icon->rgba, icon->width, icon->height)) {
      apply_icon(window->window, *pixels);
    }
  }

  window->webview = make_web_view(web_context, window->content.get(), webview_entry);
  g_signal_connect(window->webview, "load-changed", G_CALLBACK(on_load_changed), window.get());
  g_signal_connect(window->webview, "create", G_CALLBACK(on_create_web_view), window.get());
  gtk_container_add(GTK_CONTAINER(window->window), GTK_WIDGET(window->webview));

  g_signal_connect(window->window, "delete-event", G_CALLBACK(on_delete_event), window.get());
  g_signal_connect(window->window, "destroy", G_CALLBACK(on_destroy), window.get());

  install_page_scripts(*window, page_scripts, origins);
  // The view is shown even when the window stays hidden, so it appears as soon as the window is
  // shown later.
  gtk_widget_show(GTK_WIDGET(window->webview));
  if (window_entry.visible) gtk_widget_show(GTK_WIDGET(window->window));
#ifdef SORN_BENCH_MILESTONES
  watch_start_milestones(*window);
#endif
  webkit_web_view_load_uri(window->webview, start_uri(webview_entry.url).c_str());
  return window;
}

// gtk_widget_get_settings returns the screen's GtkSettings, so the preference affects every window
// on that screen, not only `window`.
void apply_theme(GtkWindow* window, Theme theme) {
  GtkSettings* settings = gtk_widget_get_settings(GTK_WIDGET(window));
  const gboolean dark = theme == Theme::Dark;
  gboolean current = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  // Setting the value GTK already has still reloads the whole theme and
  // restyles every window and web view: tens of milliseconds at start, where
  // the window is built with its theme and then asked for it again.
  if (current != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
}

// g_bytes_new copies the pixels, which are 8-bit RGBA with a row stride of width × 4, so a 32×32
// icon needs 4096 bytes. The pixbuf and the window each keep their own reference, so releasing the
// local holders here is fine.
void apply_icon(GtkWindow* window, const Icon& icon) {
  GBytesOwned bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  auto pixbuf = GObjectRef<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
      static_cast<int>(icon.height), static_cast<int>(icon.width * 4)));
  gtk_window_set_icon(window, pixbuf.get());
}

Result<std::shared_ptr<GtkApp>> GtkWindowCore::open_app() const {
  auto app = app_.lock();
  // A vanished application and a window marked closed give the same error.
  if (!app || !open_.load()) return make_error("the window `" + label_ + "` is closed");
  return app;
}

// The closure holds the app only weakly, so pending work does not extend its life. Success means
// the work was posted, not that it ran: if the window is gone by the time it runs, the work is
// dropped.
Result<void> GtkWindowCore::on_window(std::function<void(ShellWindow&)> work) {
  auto app = open_app();
  if (!app) return make_error(app.error());
  post_to_main([app = std::weak_ptr<GtkApp>(*app), label = label_, work = std::move(work)] {
    auto running = app.lock();
    if (!running) return;
    if (ShellWindow* window = running->find_window(label)) work(*window);
  });
  return {};
}

// Events need only the application alive, not the window open, since they go through the runtime's
// event hub.
Result<void> GtkWindowCore::emit(std::string_view event, const nlohmann::json& payload) {
  auto app = app_.lock();
  if (!app) return make_error("the application has ended");
  return app->runtime().events().emit(event, payload);
}

// The name is checked first, so an invalid name fails even after the application has ended.
Result<EventId> GtkWindowCore::listen(std::string_view event, EventListener listener) {
  if (!is_valid_event_name(event)) {
    return make_error("invalid event name `" + std::string(event) + "`");
  }
  auto app = app_.lock();
  if (!app) return make_error("the application has ended");
  return app->runtime().events().listen_native(label_, std::string(event), std::move(listener));
}

// No cancellable or callback is passed, so the script's result and any error are discarded; the
// length is given explicitly.
Result<void> GtkWindowCore::eval(std::string script) {
  return on_window([script = std::move(script)](ShellWindow& window) {
    webkit_web_view_evaluate_javascript(window.webview, script.c_str(),
                                        static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  });
}

Result<void> GtkWindowCore::set_theme(Theme theme) {
  return on_window([theme](ShellWindow& window) { apply_theme(window.window, theme); });
}

Result<void> GtkWindowCore::set_icon(Icon icon) {
  return on_window([icon = std::move(icon)](ShellWindow& window) { apply_icon(window.window, icon); });
}

namespace {

// With both back ends compiled in, the GdkWindow's runtime type picks X11 (an XID) or Wayland (a
// wl_surface). A window not yet realized has no GdkWindow.
Result<NativeWindow> native_window_of(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  if (!gdk) return make_error("the window has no native window");
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_WINDOW(gdk)) return NativeWindow{X11Window{gdk_x11_window_get_xid(gdk)}};
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_WINDOW(gdk)) {
    return NativeWindow{WaylandWindow{gdk_wayland_window_get_wl_surface(gdk)}};
  }
#endif
  return make_error("unsupported windowing system");
}

// The answer of a request to the main loop; one that is dropped unrun (its
// window went away first) answers that the window is closed.
struct NativeWindowAnswer {
  std::promise<Result<NativeWindow>> promise;
  std::string label;
  // `set` marks an answered promise so the destructor does not set it a second time, which
  // std::promise forbids.
  bool set = false;
  void answer(Result<NativeWindow> value) {
    promise.set_value(std::move(value));
    set = true;
  }
  ~NativeWindowAnswer() {
    if (!set) promise.set_value(make_error("the window `" + label + "` is closed"));
  }
};

}  // namespace

// After the reset, the posted closure is the only owner, so whether it runs or is destroyed unrun,
// the promise gets an answer and future.get() returns. If posting fails, the answer's destructor
// sets a value that no one waits for.
Result<NativeWindow> GtkWindowCore::native_window() {
  auto answer = std::make_shared<NativeWindowAnswer>();
  answer->label = label_;
  auto future = answer->promise.get_future();
  auto posted = on_window(
      [answer](ShellWindow& window) { answer->answer(native_window_of(window.window)); });
  if (!posted) return make_error(posted.error());
  answer.reset();
  return future.get();
}

// Only the application's life is checked here, not whether the window is still open.
std::optional<ApplicationHandle> GtkWindowCore::app_handle() {
  auto app = app_.lock();
  if (!app) return std::nullopt;
  return app->handle();
}

}  // namespace sorn::shell::gtk
