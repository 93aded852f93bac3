#pragma once
// The shell's resource command, "plugin:resources|close" {rid}: drops one of
// the calling page's resources (an image, an open file), whatever its kind.

#include <cstdint>
#include <limits>
#include <memory>

#include "shell/command.h"
#include "shell/plugin.h"
#include "shell/resource_table.h"

namespace sorn::shell::areas {

// The `rid` argument of a command: a resource id of the calling page's.
Result<ResourceTable::Id> resource_id_argument(const CommandRequest& request);

Plugin resources_area(std::shared_ptr<ResourceTable> resources);

}  // namespace sorn::shell::areas
