/*
 * Reads the shared `rid` argument and answers "plugin:resources|close", which drops an id only
 * from the calling web view's entries.
 */
#include "shell/areas/resources.h"

#include "shell/areas/arguments.h"

namespace sorn::shell::areas {

Result<ResourceTable::Id> resource_id_argument(const CommandRequest& request) {
  // The range runs from 0 to the largest Id, so the cast below cannot change the value.
  auto rid = Arguments(request).integer("rid", 0, std::numeric_limits<ResourceTable::Id>::max());
  if (!rid) return make_error(rid.error());
  return static_cast<ResourceTable::Id>(*rid);
}

Plugin resources_area(std::shared_ptr<ResourceTable> resources) {
  Plugin plugin;
  plugin.name = "resources";
  plugin.commands = [resources = std::move(resources)](CommandRequest request) {
    // Other names return false without a reply.
    if (command_of(request.name) != "close") return false;
    auto rid = resource_id_argument(request);
    if (!rid) {
      request.reply.reject(rid.error());
    } else if (!resources->close(request.caller.webview_label, *rid)) {
      request.reply.reject("the page holds no resource with the id " + std::to_string(*rid));
    } else {
      request.reply.resolve(nullptr);
    }
    return true;
  };
  return plugin;
}

}  // namespace sorn::shell::areas
