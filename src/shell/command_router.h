#pragma once
// The command channel's one gate: every message a page sends passes here.
// The page key is checked first, then the message's form, then the
// permission authority; only then is a command run.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/acl/authority.h"
#include "shell/command.h"
#include "shell/event_hub.h"
#include "shell/plugin.h"
#include "shell/task_pool.h"

namespace sorn::shell {

class CommandRouter {
 public:
  CommandRouter(std::string page_key, std::shared_ptr<const PermissionAuthority> authority,
                std::shared_ptr<EventHub> events, std::shared_ptr<TaskPool> tasks,
                std::vector<Plugin> plugins, CommandHandler app_handler);

  // Routes one message. Answers false, having run and replied nothing, when
  // the message is not an object carrying the run's page key; every other
  // message is answered through `reply`, now or later.
  bool route(std::string_view message, const CallerPage& caller,
             std::optional<WindowHandle> window, CommandReply reply) const;

 private:
  void run_event_command(std::string_view command, CommandRequest request) const;

  std::string page_key_;
  std::shared_ptr<const PermissionAuthority> authority_;
  std::shared_ptr<EventHub> events_;
  std::shared_ptr<TaskPool> tasks_;
  std::vector<Plugin> plugins_;
  CommandHandler app_handler_;
};

std::string command_not_found(std::string_view name);

}  // namespace sorn::shell
