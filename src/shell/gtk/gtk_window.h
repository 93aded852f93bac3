#pragma once
// One shell window: a GtkWindow holding one WebKitWebView.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/acl/url.h"
#include "shell/application.h"
#include "shell/config.h"
#include "shell/gtk/g_holders.h"
#include "shell/page_origins.h"
#include "shell/window_handle.h"

namespace sorn::shell::gtk {

class GtkApp;
class GtkWindowCore;

// Main-thread state of a window; owned by the application until the window
// is destroyed. GTK owns the widgets.
struct ShellWindow {
  GtkApp* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  GObjectRef<WebKitUserContentManager> content;
  // The document last committed in the web view, parsed once: the calling
  // page of every command until the next commit. Absent when it did not parse.
  std::optional<Url> committed_url;
  NewWindowHandler new_window_handler;
  std::shared_ptr<GtkWindowCore> core;
};

// Builds the window from the window keys of `window` and its web view from
// the web-view keys of `webview`, with the page scripts for the app pages
// and `origins`, and starts loading the start page.
std::unique_ptr<ShellWindow> build_shell_window(GtkApp& app, WebKitWebContext* web_context,
                                                const std::vector<std::string>& page_scripts,
                                                const std::vector<PageOrigin>& origins,
                                                const WindowEntry& window,
                                                const WindowEntry& webview,
                                                NewWindowHandler new_window_handler);

// Puts the page interface scripts into a window's content manager, for the
// top frame of app pages and of pages of `origins` only, replacing what was
// there.
void install_page_scripts(ShellWindow& window, const std::vector<std::string>& scripts,
                          const std::vector<PageOrigin>& origins);

// What handles of a window call; any thread. Holds the application weakly:
// a handle kept by a thread does not keep the application alive.
class GtkWindowCore final : public WindowCore {
 public:
  GtkWindowCore(std::weak_ptr<GtkApp> app, std::string label)
      : app_(std::move(app)), label_(std::move(label)) {}

  const std::string& label() const override { return label_; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override;
  Result<EventId> listen(std::string_view event, EventListener listener) override;
  Result<void> eval(std::string script) override;
  Result<void> set_theme(Theme theme) override;
  Result<void> set_icon(Icon icon) override;
  Result<NativeWindow> native_window() override;
  // In gtk_window_state.cpp.
  Result<WindowState> state() override;
  Result<WebviewState> webview_state() override;
  Result<void> toggle_maximize() override;
  Result<void> toggle_devtools() override;
  std::optional<ApplicationHandle> app_handle() override;

  void mark_closed() { open_.store(false); }

 private:
  Result<std::shared_ptr<GtkApp>> open_app() const;
  // Posts `work` to the main loop, to run on the window if it still exists.
  Result<void> on_window(std::function<void(ShellWindow&)> work);
  // Runs `read` on the window on the main loop and waits for its answer; at
  // once when called on the main loop.
  template <class T>
  Result<T> ask(std::function<Result<T>(ShellWindow&)> read);

  std::weak_ptr<GtkApp> app_;
  std::string label_;
  std::atomic<bool> open_{true};
};

// Sets the theme on a window's GTK settings; main thread.
void apply_theme(GtkWindow* window, Theme theme);
// Sets RGBA pixels as a window's icon; main thread.
void apply_icon(GtkWindow* window, const Icon& icon);

}  // namespace sorn::shell::gtk
