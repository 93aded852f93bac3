#pragma once
// The running application on GTK: the web context, the shell windows and
// the command channel's platform end. Main thread unless a method says
// otherwise.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/application.h"
#include "shell/builder_parts.h"
#include "shell/gtk/g_holders.h"
#include "shell/page_origins.h"
#include "shell/runtime.h"

namespace sorn::shell::gtk {

struct ShellWindow;

class GtkApp final : public ApplicationCore, public std::enable_shared_from_this<GtkApp> {
 public:
  GtkApp(AppParts parts, AppContext context);
  ~GtkApp() override;

  // Once: the portable runtime, the web context, the plug-ins' set-up.
  Result<void> start();
  // The windows created at start, the set-up hook, then the main loop until
  // the last shell window has closed. Answers an error only when a window
  // or the set-up fails.
  Result<void> run();

  // ApplicationCore.
  const AppContext& context() const override { return context_; }
  StateRegistry& states() override { return states_; }
  bool has_window(std::string_view label) const override;
  std::vector<std::string> window_labels() const override;
  Result<DisplayState> display_state() override;  // in gdk_display_state.cpp
  Result<WindowHandle> create_window(const WindowEntry& window, const WindowEntry& webview,
                                     NewWindowHandler new_window_handler) override;
  Result<void> open_with_default_handler(const std::string& url) override;  // any thread
  void open_page_interface_to(const Url& url) override;                      // any thread
  void show_file_dialog(FileDialogRequest request, FileDialogAnswer answer) override;  // any thread

  ApplicationHandle handle() { return ApplicationHandle(shared_from_this()); }
  Runtime& runtime() { return *runtime_; }
  ShellWindow* find_window(std::string_view label);
  // Any thread: posts a script to a shell web view's current page.
  void post_script(const std::string& webview_label, std::string script);

  // From the windows' signal handlers.
  void on_close_request(ShellWindow& window);
  void on_destroyed(ShellWindow& window);
  void on_document_committed(ShellWindow& window);
  void on_command_message(ShellWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);

 private:
  // Gives every shell web view the page scripts for the current origins.
  void renew_page_scripts();

  AppParts parts_;
  AppContext context_;
  StateRegistry states_;
  std::unique_ptr<Runtime> runtime_;
  GObjectRef<WebKitWebContext> web_context_;
  // The exact origins, besides the app pages, whose pages get the interface.
  std::vector<PageOrigin> interface_origins_;
  std::map<std::string, std::unique_ptr<ShellWindow>, std::less<>> windows_;
};

}  // namespace sorn::shell::gtk
