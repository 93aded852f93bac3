// A program of the window tests: the shell with the program's real context
// and plug-ins, whose main window reports on standard error what pages get
// back from the command channel. Lines start with "PROBE ".
//
// Environment: PROBE_NAVIGATE=<url> sends the main window there once the
// app page has reported.

#include <cstdlib>
#include <string>

#include "context/app_context.h"
#include "main/main_window.h"
#include "shell/builder.h"
#include "os/diagnostics.h"
#include "shell/fatal.h"
#include "shell/gtk/gtk_platform.h"
#include "shell/plugins/dialog.h"
#include "shell/plugins/fs.h"
#include "shell/plugins/shell.h"
#include "os/standard_streams.h"

namespace {

using namespace sorn;

// Travels from the page through the program and back as data, never code.
const char* const kEchoPayload =
    R"JS({"text": "\"');alert(1);//</script><script>x()</script>\u2028", "n": [1, null, true]})JS";

// Runs in the app page once it has emitted frontend-ready.
std::string app_page_check(const char* navigate) {
  std::string script = "const ECHO_PAYLOAD = " + std::string(kEchoPayload) + ";" + R"JS(
(async () => {
  const outcome = async (cmd, args) => {
    try { return { ok: await window.__SORN__.core.invoke(cmd, args) }; }
    catch (error) { return { err: error }; }
  };
  const report = {
    page: 'app',
    origin: location.href,
    listen: await outcome('plugin:event|listen', { event: 'probe', handler: 1 }),
    set_title: await outcome('plugin:window|set_title', { title: 'x' }),
    echo: await new Promise(async (resolve) => {
      await window.__SORN__.event.listen('probe-echo', (event) => resolve(event.payload));
      await window.__SORN__.event.emit('probe-echo', ECHO_PAYLOAD);
    }),
    frame_has_interface: await new Promise((resolve) => {
      const frame = document.createElement('iframe');
      frame.srcdoc = '<p>frame</p>';
      frame.onload = () => resolve(!!frame.contentWindow.__SORN__);
      document.body.appendChild(frame);
    }),
  };
  await window.__SORN__.core.invoke('probe_report', report);
)JS";
  if (navigate) script += "  location.href = " + shell::to_json_text(navigate) + ";\n";
  script += "})();";
  return script;
}

bool probe_commands(shell::CommandRequest request) {
  if (request.name != "probe_report") return false;
  os::eprint_line("PROBE " + shell::to_json_text(request.args));
  request.reply.resolve(nullptr);
  return true;
}

Result<void> probe_setup(shell::ApplicationHandle& app) {
  auto window = create_main_window(app);
  if (!window) fatal_main_thread("failed to create main window: " + window.error());
  const char* navigate = std::getenv("PROBE_NAVIGATE");
  (void)window->listen("frontend-ready", [window = *window, navigate](shell::EventMessage message) {
    os::eprint_line("PROBE-FRONTEND-READY " + message.payload);
    (void)window.eval(app_page_check(navigate));
  });
  return {};
}

}  // namespace

int main() {
  os::set_diagnostics_enabled(os::guard_standard_streams());
  auto context = context::build_app_context();
  if (!context) fatal_main_thread(context.error());
  auto fs = shell::plugins::fs_init();
  if (!fs) fatal_main_thread(fs.error());
  shell::gtk::GtkPlatform platform;
  shell::Builder builder(platform);
  builder.plugin(shell::plugins::dialog_init())
      .plugin(std::move(*fs))
      .plugin(shell::plugins::shell_init())
      .invoke_handler(probe_commands)
      .setup(probe_setup);
  auto ran = std::move(builder).run(std::move(*context));
  fatal_main_thread(ran ? "the event loop ended" : ran.error());
}
