#pragma once
// The command channel's one gate: every message a page sends passes here.
// The page key is checked first, then the message's size, nesting and form,
// then the permission authority; only then is the command handed on, to the
// area or plug-in that its name names or to the program's handler.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/authority.h"
#include "shell/command.h"
#include "shell/plugin.h"

namespace sorn::shell {

class CommandRouter {
 public:
  // `plugins` holds the shell's own areas and the program's plug-ins.
  CommandRouter(std::string page_key, std::shared_ptr<const PermissionAuthority> authority,
                std::vector<Plugin> plugins, CommandHandler app_handler);

  // Routes one message, on the main thread. Answers false, having run and
  // replied nothing, when the message does not carry the run's page key;
  // every other message is answered through `reply`, now or later.
  bool route(std::string_view message, const CallerPage& caller,
             std::optional<WindowHandle> window, CommandReply reply) const;

  // The message the page interface sends: the key first, written by the
  // page script after the page's values are serialised.
  static std::string envelope(std::string_view page_key, std::string_view cmd_json,
                              std::string_view args_json);

 private:
  bool carries_key(std::string_view message) const;
  void hand_on(CommandRequest request) const;

  std::string page_key_;
  std::shared_ptr<const PermissionAuthority> authority_;
  std::vector<Plugin> plugins_;
  CommandHandler app_handler_;
};

std::string command_not_found(std::string_view name);

}  // namespace sorn::shell
