#pragma once
// Builders of a shell window and its web view from a window entry.

#include "shell/application.h"
#include "shell/config.h"
#include "result.h"
#include "shell/window_handle.h"

namespace sorn::shell {

class WebviewBuilder {
 public:
  // Start URL, user agent and the other web-view keys come from `entry`.
  static WebviewBuilder from_config(const WindowEntry& entry);
  WebviewBuilder& on_new_window(NewWindowHandler handler);

 private:
  friend class WindowBuilder;
  WindowEntry entry_;
  NewWindowHandler new_window_handler_;
};

class WindowBuilder {
 public:
  // Title, size, limits, theme and the other window keys come from `entry`.
  // Fails when a window with the entry's label exists already.
  // Main thread only.
  static Result<WindowBuilder> from_config(const ApplicationHandle& app, const WindowEntry& entry);

  // Builds the window and its web view and starts loading the start page.
  // Main thread only.
  Result<WindowHandle> build(WebviewBuilder webview) &&;

 private:
  WindowBuilder(ApplicationHandle app, WindowEntry entry)
      : app_(std::move(app)), entry_(std::move(entry)) {}
  ApplicationHandle app_;
  WindowEntry entry_;
};

}  // namespace sorn::shell
