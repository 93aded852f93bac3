// What the window commands read of a shell window, and the two toggles they
// may use; every call reaches GTK on the main loop.

#include <future>
#include <string>

#include "shell/gtk/gdk_display_state.h"
#include "shell/gtk/gtk_window.h"

namespace sorn::shell::gtk {
namespace {

// The answer of a request to the main loop; one that is dropped unrun (its
// window went away first) answers that the window is closed.
template <class T>
struct PendingAnswer {
  // The same pattern as the native-window answer, made generic: the closure shares ownership, and
  // destroying it unrun fulfils the promise with the closed-window error.
  std::promise<Result<T>> promise;
  std::string label;
  bool set = false;
  void answer(Result<T> value) {
    promise.set_value(std::move(value));
    set = true;
  }
  ~PendingAnswer() {
    if (!set) promise.set_value(make_error("the window `" + label + "` is closed"));
  }
};

// Dark when the app prefers dark or the theme name ends with "-dark" or ":dark", e.g.
// "Adwaita-dark"; GCharOwned frees the theme string, and a null name counts as empty.
bool prefers_dark(GtkWidget* widget) {
  gboolean dark = FALSE;
  gchar* raw_theme = nullptr;
  g_object_get(gtk_widget_get_settings(widget), "gtk-application-prefer-dark-theme", &dark,
               "gtk-theme-name", &raw_theme, nullptr);
  GCharOwned theme(raw_theme);
  std::string name = theme ? theme.get() : "";
  return dark || name.ends_with("-dark") || name.ends_with(":dark");
}

// Sizes and positions are physical pixels (logical × scale factor), e.g. 800×600 at scale 2 gives
// 1600×1200. Without a GdkWindow, positions stay default, the outer size equals the inner size,
// and all state flags read as unset.
WindowState read_state(ShellWindow& shell_window) {
  GtkWindow* window = shell_window.window;
  GtkWidget* widget = GTK_WIDGET(window);
  const int scale = gtk_widget_get_scale_factor(widget);
  WindowState state;
  state.scale_factor = scale;
  if (const char* title = gtk_window_get_title(window)) state.title = title;

  int width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  // Widening to int64 before the multiplication keeps the product from overflowing int.
  state.inner_size = {std::int64_t{width} * scale, std::int64_t{height} * scale};
  state.outer_size = state.inner_size;

  GdkWindow* native = gtk_widget_get_window(widget);
  GdkWindowState flags = native ? gdk_window_get_state(native) : GdkWindowState{};
  if (native) {
    int x = 0, y = 0;
    gdk_window_get_origin(native, &x, &y);
    state.inner_position = {std::int64_t{x} * scale, std::int64_t{y} * scale};
    // The frame that the window manager adds, if any.
    GdkRectangle frame;
    gdk_window_get_frame_extents(native, &frame);
    state.outer_position = {std::int64_t{frame.x} * scale, std::int64_t{frame.y} * scale};
    state.outer_size = {std::int64_t{frame.width} * scale, std::int64_t{frame.height} * scale};
    if (GdkMonitor* monitor =
            gdk_display_get_monitor_at_window(gdk_window_get_display(native), native)) {
      state.current_monitor = monitor_of(monitor);
    }
  }

  state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
  // Maximized and focused come from GtkWindow, while fullscreen, minimized and above come from the
  // GDK state flags.
  state.maximized = gtk_window_is_maximized(window);
  state.focused = gtk_window_is_active(window);
  state.always_on_top = flags & GDK_WINDOW_STATE_ABOVE;
  state.decorated = gtk_window_get_decorated(window);
  state.resizable = gtk_window_get_resizable(window);
  // GTK has no switch of its own for these: a window may be maximised when
  // it may be resized, and minimised when it is an ordinary top-level one.
  state.maximizable = state.resizable;
  state.minimizable = gtk_window_get_type_hint(window) == GDK_WINDOW_TYPE_HINT_NORMAL;
  state.closable = gtk_window_get_deletable(window);
  state.visible = gtk_widget_get_visible(widget);
  state.enabled = gtk_widget_get_sensitive(widget);
  state.theme = prefers_dark(widget) ? Theme::Dark : Theme::Light;
  return state;
}

// The position is the view's origin translated into the window's coordinates; if that translation
// fails, it stays at 0,0.
WebviewState read_webview_state(ShellWindow& shell_window) {
  GtkWidget* view = GTK_WIDGET(shell_window.webview);
  const int scale = gtk_widget_get_scale_factor(view);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(view, GTK_WIDGET(shell_window.window), 0, 0, &x, &y);
  WebviewState state;
  state.position = {std::int64_t{x} * scale, std::int64_t{y} * scale};
  state.size = {std::int64_t{gtk_widget_get_allocated_width(view)} * scale,
                std::int64_t{gtk_widget_get_allocated_height(view)} * scale};
  return state;
}

}  // namespace

// Dropping the local reference leaves the posted closure as the only owner, so dropped work still
// answers through PendingAnswer's destructor.
template <class T>
Result<T> GtkWindowCore::ask(std::function<Result<T>(ShellWindow&)> read) {
  auto pending = std::make_shared<PendingAnswer<T>>();
  pending->label = label_;
  auto future = pending->promise.get_future();
  auto posted = on_window([pending, read = std::move(read)](ShellWindow& window) {
    pending->answer(read(window));
  });
  if (!posted) return make_error(posted.error());
  pending.reset();
  return future.get();
}

Result<WindowState> GtkWindowCore::state() {
  return ask<WindowState>([](ShellWindow& window) -> Result<WindowState> {
    return read_state(window);
  });
}

Result<WebviewState> GtkWindowCore::webview_state() {
  return ask<WebviewState>([](ShellWindow& window) -> Result<WebviewState> {
    return read_webview_state(window);
  });
}

// Refusing a non-resizable window matches read_state, which reports maximizable as resizable.
Result<void> GtkWindowCore::toggle_maximize() {
  return ask<void>([](ShellWindow& window) -> Result<void> {
    if (!gtk_window_get_resizable(window.window)) {
      return make_error("the window `" + window.label + "` cannot be maximized: it is not resizable");
    }
    if (gtk_window_is_maximized(window.window)) {
      gtk_window_unmaximize(window.window);
    } else {
      gtk_window_maximize(window.window);
    }
    return {};
  });
}

// Developer extras are enabled per view only when the window entry's `devtools` turned them on at
// build time.
Result<void> GtkWindowCore::toggle_devtools() {
  return ask<void>([](ShellWindow& window) -> Result<void> {
    WebKitSettings* settings = webkit_web_view_get_settings(window.webview);
    if (!webkit_settings_get_enable_developer_extras(settings)) {
      return make_error("the developer tools are turned off for the web view `" + window.label + "`");
    }
    WebKitWebInspector* inspector = webkit_web_view_get_inspector(window.webview);
    // The inspector has a view of its own only while it is open.
    if (webkit_web_inspector_get_web_view(inspector)) {
      webkit_web_inspector_close(inspector);
    } else {
      webkit_web_inspector_show(inspector);
    }
    return {};
  });
}

}  // namespace sorn::shell::gtk
