/*
 * Creates the main window from its configuration entry and gives its web view a new-window
 * handler. Local and non-web addresses open in the view; other http and https addresses go to the
 * URL-opening plug-in and are refused in the view.
 */
#include "main/main_window.h"

#include "context/fixed_values.h"
#include "os/diagnostics.h"
#include "shell/fatal.h"
#include "shell/plugins/shell.h"
#include "shell/window_builder.h"

namespace sorn {

bool stays_in_web_view(std::string_view url) {
  if (url.find("127.0.0.1") != std::string_view::npos) return true;
  if (url.find("localhost") != std::string_view::npos) return true;
  return !url.starts_with("http://") && !url.starts_with("https://");
}

shell::NewWindowDecision new_window_handler(const shell::ApplicationHandle& app,
                                            const std::string& url) {
  if (stays_in_web_view(url)) return shell::NewWindowDecision::Allow;
  auto opener = app.try_state<shell::plugins::UrlOpener>();
  // A missing URL-opening state is a fault of assembly and stops the program; a failed open only
  // writes a line.
  if (!opener) shell::fatal_main_thread("state not managed for the URL-opening plugin");
  std::string owned = url;
  if (auto opened = opener->open(owned); !opened) {
    os::eprint_line("Failed to open " + owned + ": " + opened.error());
  }
  // Deny is returned whether or not the opening succeeded.
  return shell::NewWindowDecision::Deny;
}

const shell::WindowEntry* find_main_window_entry(const std::vector<shell::WindowEntry>& windows) {
  for (const auto& window : windows) {
    if (window.label == context::main_window_label) return &window;
  }
  return nullptr;
}

Result<shell::WindowHandle> create_main_window(shell::ApplicationHandle& app) {
  const shell::WindowEntry* found = find_main_window_entry(app.config().windows);
  if (!found) shell::fatal_main_thread("missing main window config");
  const shell::WindowEntry entry = *found;

  // The handler captures its own copy of the application handle, not a reference to the caller's.
  shell::ApplicationHandle handler_app = app;
  auto window_builder = shell::WindowBuilder::from_config(app, entry);
  if (!window_builder) return make_error(window_builder.error());
  auto webview_builder = shell::WebviewBuilder::from_config(entry);
  webview_builder.on_new_window(
      [handler_app](const std::string& url, const shell::NewWindowFeatures&) {
        return new_window_handler(handler_app, url);
      });
  return std::move(*window_builder).build(std::move(webview_builder));
}

}  // namespace sorn
