#include "main/command_dispatcher.h"

#include "backend/backend_origin.h"
#include "backend/backend_process.h"
#include "backend/start_backend.h"
#include "main/program_command_gate.h"
#include "main/select_file.h"
#include "shell/command_args.h"
#include "shell/page_origins.h"

namespace sorn {
namespace {

bool is_program_command(const std::string& name) {
  return name == "start_backend" || name == "stop_backend" || name == "select_file";
}

bool caller_allowed(const shell::CommandRequest& request, const shell::ApplicationHandle& app) {
  std::vector<shell::PageOrigin> granted;
  if (app.context().authority) granted = shell::granted_page_origins(*app.context().authority);
  return program_command_allowed(request.caller, granted, backend::last_backend_origin.current());
}

}  // namespace

bool dispatch_program_command(shell::CommandRequest request,
                              const backend::SupervisorSettings& settings) {
  if (!is_program_command(request.name)) return false;
  // The page is judged through its window's application, so a caller that
  // is no shell window is refused before anything else.
  auto app = request.window ? request.window->app_handle() : std::nullopt;
  if (!app) {
    request.reply.reject(shell::not_a_webview_window(request.name));
    return true;
  }
  if (!caller_allowed(request, *app)) {
    request.reply.reject(program_command_refused(request.name));
    return true;
  }

  if (request.name == "select_file") {
    // The whole request moves into the task; the dialog is awaited there.
    shell::CommandReply reply = request.reply;
    bool spawned = app->spawn_task([request = std::move(request), app = *app]() mutable {
      select_file_task(std::move(request), std::move(app));
    });
    if (!spawned) reply.reject("the command select_file failed: the application has no task pool");
    return true;
  }
  if (request.name == "stop_backend") {
    backend::stop_backend();
    request.reply.resolve(nullptr);
    return true;
  }
  // "start_backend": the page's arguments are not read; the calling window
  // announces the backend.
  auto url = backend::start_backend(*request.window, settings);
  if (url) {
    request.reply.resolve(*url);
  } else {
    request.reply.reject(url.error());
  }
  return true;
}

bool command_dispatcher(shell::CommandRequest request) {
  return dispatch_program_command(std::move(request), backend::SupervisorSettings{});
}

}  // namespace sorn
