#pragma once
// One shell window: a GtkWindow holding one WebKitWebView.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "shell/acl/url.h"
#include "shell/application.h"
#include "shell/config.h"
#include "shell/window_handle.h"

namespace sorn::shell::gtk {

class GtkApp;
class GtkWindowCore;

// Main-thread state of a window; owned by the application until destroyed.
struct ShellWindow {
  GtkApp* app = nullptr;
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* webview = nullptr;
  // The document last committed in the web view, parsed once: the calling
  // page of every command until the next commit. Absent when it did not parse.
  std::optional<Url> committed_url;
  NewWindowHandler new_window_handler;
  std::shared_ptr<GtkWindowCore> core;
};

// Builds the window from the window keys of `window` and its web view from
// the web-view keys of `webview`, and starts loading the start page.
std::unique_ptr<ShellWindow> build_shell_window(GtkApp& app, WebKitWebContext* web_context,
                                                const std::string& page_key,
                                                const WindowEntry& window,
                                                const WindowEntry& webview,
                                                NewWindowHandler new_window_handler);

// What handles of a window call; any thread.
class GtkWindowCore final : public WindowCore {
 public:
  GtkWindowCore(std::shared_ptr<GtkApp> app, std::string label)
      : app_(std::move(app)), label_(std::move(label)) {}

  const std::string& label() const override { return label_; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override;
  Result<EventId> listen(std::string_view event, EventListener listener) override;
  Result<void> eval(std::string script) override;
  Result<void> set_theme(Theme theme) override;
  Result<void> set_icon(Icon icon) override;
  Result<NativeWindow> native_window() override;
  ApplicationHandle app_handle() override;

  void mark_closed() { open_.store(false); }

 private:
  Result<void> check_open() const;
  // Posts `work` to the main loop, to run on the window if it still exists.
  void on_window(std::function<void(ShellWindow&)> work);

  std::shared_ptr<GtkApp> app_;
  std::string label_;
  std::atomic<bool> open_{true};
};

// Sets the theme on a window's GTK settings; main thread.
void apply_theme(GtkWindow* window, Theme theme);
// Sets RGBA pixels as a window's icon; main thread.
void apply_icon(GtkWindow* window, const Icon& icon);

}  // namespace sorn::shell::gtk
