#pragma once
// The portable half of a running application, made once by the platform
// when the application starts: the page key and the page scripts that carry
// it, the event hub, the task pool, the resources pages hold and the file
// scope, and the command router with the shell's own areas before the
// program's plug-ins.

#include <memory>
#include <string>
#include <vector>

#include "result.h"
#include "shell/builder_parts.h"
#include "shell/command_router.h"
#include "shell/context.h"
#include "shell/event_hub.h"
#include "shell/page_origins.h"
#include "shell/resource_table.h"
#include "shell/state_registry.h"
#include "shell/task_pool.h"

namespace sorn::shell {

class Runtime {
 public:
  // `post_script` posts a script to a web view's current page from any
  // thread. The task pool, the resource table and the file scope are put
  // into `states`, where handlers and plug-ins find them.
  static Result<std::unique_ptr<Runtime>> start(const AppParts& parts, const AppContext& context,
                                                StateRegistry& states,
                                                EventHub::ScriptPoster post_script);

  // The page interface scripts in their order, for the app pages and the
  // pages of `origins`; the run's key is written into the shell's own.
  std::vector<std::string> page_scripts(const std::vector<PageOrigin>& origins) const;
  EventHub& events() { return *events_; }
  TaskPool& tasks() { return *tasks_; }
  ResourceTable& resources() { return *resources_; }
  const CommandRouter& router() const { return *router_; }

 private:
  Runtime() = default;

  std::string page_key_;
  std::vector<std::string_view> scripts_;
  std::shared_ptr<EventHub> events_;
  std::shared_ptr<TaskPool> tasks_;
  std::shared_ptr<ResourceTable> resources_;
  std::unique_ptr<CommandRouter> router_;
};

}  // namespace sorn::shell
