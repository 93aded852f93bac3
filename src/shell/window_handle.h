#pragma once
// A copyable handle of a shell window and its web view. Every method may be
// called from any thread: work on the window is posted to the main loop.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shell/config.h"
#include "shell/events.h"
#include "shell/icon.h"
#include "shell/window_state.h"
#include "result.h"

namespace sorn::shell {

class ApplicationHandle;

// The native window behind a handle. Only an X11 or Wayland window exists on
// this platform; a Win32 handle never does.
struct X11Window {
  unsigned long xid = 0;
};
struct WaylandWindow {
  void* surface = nullptr;
};
struct Win32Window {
  void* hwnd = nullptr;
};
using NativeWindow = std::variant<X11Window, WaylandWindow, Win32Window>;

// What a platform provides for one window. Tests provide their own.
class WindowCore {
 public:
  virtual ~WindowCore() = default;
  virtual const std::string& label() const = 0;
  // Emits to every page listener of every web view, then to every native
  // listener, synchronously on the calling thread.
  virtual Result<void> emit(std::string_view event, const nlohmann::json& payload) = 0;
  // Registers a native listener on this window.
  virtual Result<EventId> listen(std::string_view event, EventListener listener) = 0;
  // Asks the main loop to evaluate `script` in the current page; answers
  // whether the request was delivered, without waiting for the page.
  virtual Result<void> eval(std::string script) = 0;
  virtual Result<void> set_theme(Theme theme) = 0;
  virtual Result<void> set_icon(Icon icon) = 0;
  virtual Result<NativeWindow> native_window() = 0;
  // The window and its web view as they are now.
  virtual Result<WindowState> state() = 0;
  virtual Result<WebviewState> webview_state() = 0;
  // Maximises the window, or restores a maximised one; fails for a window
  // that cannot be maximised.
  virtual Result<void> toggle_maximize() = 0;
  // Opens the web view's developer tools, or closes them; fails when the
  // web view was built without them.
  virtual Result<void> toggle_devtools() = 0;
  // The window's application; absent once the application has ended.
  virtual std::optional<ApplicationHandle> app_handle() = 0;
};

class WindowHandle {
 public:
  explicit WindowHandle(std::shared_ptr<WindowCore> core) : core_(std::move(core)) {}

  const std::string& label() const { return core_->label(); }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) const {
    return core_->emit(event, payload);
  }
  Result<EventId> listen(std::string_view event, EventListener listener) const {
    return core_->listen(event, std::move(listener));
  }
  Result<void> eval(std::string script) const { return core_->eval(std::move(script)); }
  Result<void> set_theme(Theme theme) const { return core_->set_theme(theme); }
  Result<void> set_icon(Icon icon) const { return core_->set_icon(std::move(icon)); }
  Result<NativeWindow> native_window() const { return core_->native_window(); }
  Result<WindowState> state() const { return core_->state(); }
  Result<WebviewState> webview_state() const { return core_->webview_state(); }
  Result<void> toggle_maximize() const { return core_->toggle_maximize(); }
  Result<void> toggle_devtools() const { return core_->toggle_devtools(); }
  std::optional<ApplicationHandle> app_handle() const;

 private:
  std::shared_ptr<WindowCore> core_;
};

}  // namespace sorn::shell
