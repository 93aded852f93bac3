#pragma once
// The running application on GTK: the event loop, the web context, the
// shell windows and the command channel's platform end.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "shell/application.h"
#include "shell/builder.h"
#include "shell/command_router.h"
#include "shell/event_hub.h"
#include "shell/task_pool.h"

namespace sorn::shell::gtk {

struct ShellWindow;

class GtkApp final : public ApplicationCore, public std::enable_shared_from_this<GtkApp> {
 public:
  GtkApp(AppParts parts, AppContext context);
  ~GtkApp() override;

  // Main thread, once: web context, page key, task pool, command channel,
  // plug-in set-up.
  Result<void> start();
  // Main thread: the windows created at start, the set-up hook, the loop.
  // Answers only on failure; otherwise ends the process with the last window.
  Result<void> run();

  const AppContext& context() const override { return context_; }
  StateRegistry& states() override { return states_; }
  bool has_window(std::string_view label) const override;
  Result<WindowHandle> create_window(const WindowEntry& window, const WindowEntry& webview,
                                     NewWindowHandler new_window_handler) override;

  ApplicationHandle handle() { return ApplicationHandle(shared_from_this()); }
  EventHub& events() { return *events_; }

  // Main thread only, from the windows' signal handlers.
  ShellWindow* find_window(std::string_view label);
  void on_close_request(ShellWindow& window);
  void on_destroyed(ShellWindow& window);
  void on_document_committed(ShellWindow& window);
  void on_command_message(ShellWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);

 private:
  void post_script(const std::string& webview_label, std::string script);

  AppParts parts_;
  AppContext context_;
  StateRegistry states_;
  std::string page_key_;
  std::shared_ptr<EventHub> events_;
  std::shared_ptr<TaskPool> tasks_;
  std::unique_ptr<CommandRouter> router_;
  WebKitWebContext* web_context_ = nullptr;
  // Main thread only.
  std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows_;
};

}  // namespace sorn::shell::gtk
