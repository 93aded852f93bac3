#pragma once
// The running application, as callbacks and plug-ins see it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/url.h"
#include "shell/context.h"
#include "result.h"
#include "shell/file_dialog.h"
#include "shell/state_registry.h"
#include "shell/task_pool.h"
#include "shell/window_handle.h"
#include "shell/window_state.h"

namespace sorn::shell {

enum class NewWindowDecision { Allow, Deny };

// What a page asked of the new window; may be empty.
struct NewWindowFeatures {
  std::optional<int> x, y, width, height;
};

// Decides a page's request to open a new window, on the main thread.
using NewWindowHandler =
    std::function<NewWindowDecision(const std::string& url, const NewWindowFeatures& features)>;

// What a platform provides for the running application.
class ApplicationCore {
 public:
  virtual ~ApplicationCore() = default;
  virtual const AppContext& context() const = 0;
  virtual StateRegistry& states() = 0;
  // Main thread only: whether a shell window has this label.
  virtual bool has_window(std::string_view label) const = 0;
  // Main thread only: the labels of the shell windows, in ascending order.
  virtual std::vector<std::string> window_labels() const = 0;
  // Main thread only: the monitors and the mouse pointer.
  virtual Result<DisplayState> display_state() = 0;
  // Main thread only: builds a window from the window keys of `window` and
  // its web view from the web-view keys of `webview`.
  virtual Result<WindowHandle> create_window(const WindowEntry& window, const WindowEntry& webview,
                                             NewWindowHandler new_window_handler) = 0;
  // Opens a URL or other text with the system's default handler, naming no
  // program and without waiting for it. Any thread.
  virtual Result<void> open_with_default_handler(const std::string& url) = 0;
  // Gives the page interface to the top-level pages of `url`'s origin too,
  // from their next load on. Any thread.
  virtual void open_page_interface_to(const Url& url) = 0;
  // Shows the system's file dialog, attached to no window, from the main
  // loop and returns at once; `answer` is called on the main loop when the
  // user has picked or cancelled. Any thread.
  virtual void show_file_dialog(FileDialogRequest request, FileDialogAnswer answer) = 0;
};

// A copyable handle of the running application, usable from any thread
// unless a method says otherwise.
class ApplicationHandle {
 public:
  explicit ApplicationHandle(std::shared_ptr<ApplicationCore> core) : core_(std::move(core)) {}

  const AppContext& context() const { return core_->context(); }
  const AppConfig& config() const { return core_->context().config; }
  std::optional<IconView> default_window_icon() const {
    return core_->context().default_window_icon;
  }

  template <class T>
  void manage(std::shared_ptr<T> state) const {
    core_->states().manage(std::move(state));
  }
  // The state of type T, or null when nothing manages it.
  template <class T>
  std::shared_ptr<T> try_state() const {
    return core_->states().template get<T>();
  }

  // Runs `task` on a worker of the application's task pool and returns at
  // once; false, with `task` not run, when there is no pool.
  bool spawn_task(std::function<void()> task) const {
    auto pool = try_state<TaskPool>();
    if (!pool) return false;
    pool->spawn(std::move(task));
    return true;
  }

  ApplicationCore& core() const { return *core_; }

 private:
  std::shared_ptr<ApplicationCore> core_;
};

}  // namespace sorn::shell
