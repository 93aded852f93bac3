/*
 * Serves the shell plug-in's two commands: open checks the URL's scheme, finds the UrlOpener that
 * setup put into the application's state, and hands it the parsed URL; execute is always refused.
 * The opener wraps the application core's default handler.
 */
#include "shell/plugins/shell.h"

#include <array>
#include <memory>

#include "shell/acl/url.h"
#include "shell/command_args.h"

namespace sorn::shell::plugins {
namespace {

constexpr std::array<std::string_view, 4> openable_schemes = {"http", "https", "mailto", "tel"};

std::string not_openable(const std::string& text) {
  return "refused to open `" + text + "`: only http, https, mailto and tel URLs are opened";
}

void open_url(const CommandRequest& request) {
  auto text = required_string(request.args, "path", "open");
  if (!text) {
    request.reply.reject(text.error());
    return;
  }
  auto url = openable_url(*text);
  if (!url) {
    request.reply.reject(url.error());
    return;
  }
  // No window or no application means no opener, so the call is refused with a message rather than
  // left unanswered.
  auto app = request.window ? request.window->app_handle() : std::nullopt;
  auto opener = app ? app->try_state<UrlOpener>() : nullptr;
  if (!opener) {
    request.reply.reject("cannot open `" + *text + "`: no URL opener is set up");
    return;
  }
  if (auto opened = opener->open(*url); !opened) {
    request.reply.reject("failed to open `" + *text + "`: " + opened.error());
    return;
  }
  request.reply.resolve(nullptr);
}

bool shell_commands(CommandRequest request) {
  std::string_view name = request.name;
  // With no '|' in the name, npos + 1 wraps to 0 and the whole name is compared.
  std::string_view command = name.substr(name.find('|') + 1);
  if (command == "open") {
    open_url(request);
    return true;
  }
  if (command == "execute") {
    request.reply.reject("plugin:shell|execute is refused: no program is allowed to run");
    return true;
  }
  // False tells the caller that this plug-in has no command of that name.
  return false;
}

}  // namespace

UrlOpener::UrlOpener(OpenFunction open) : open_(std::move(open)) {}

Result<std::string> openable_url(const std::string& text) {
  auto url = parse_url(text);
  if (!url) return make_error(not_openable(text));
  for (auto scheme : openable_schemes) {
    // The parsed form goes on, so the system reads exactly what was checked.
    if (url->protocol == scheme) return serialize_url(*url);
  }
  // An unparsable URL and one with any other scheme get the same refusal, which names the text as
  // given.
  return make_error(not_openable(text));
}

Plugin shell_init() {
  Plugin plugin;
  plugin.name = "shell";
  plugin.commands = shell_commands;
  // The opener captures the core by reference from the handle that setup receives.
  plugin.setup = [](const ApplicationHandle& app) {
    // The state lives in the application, so the application outlives it.
    ApplicationCore& core = app.core();
    app.manage(std::make_shared<UrlOpener>(
        [&core](const std::string& url) { return core.open_with_default_handler(url); }));
  };
  return plugin;
}

}  // namespace sorn::shell::plugins
