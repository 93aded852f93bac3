#pragma once
// Which pages may call the program's own commands (`start_backend`,
// `stop_backend`, `select_file`): the app pages, the pages of the backend
// origins that the permission set grants, and the pages of the origin of the
// URL that `start_backend` last returned. Any page could otherwise stop the
// backend or hold the event loop for a minute.

#include <optional>
#include <string_view>
#include <vector>

#include "shell/acl/authority.h"
#include "shell/page_origins.h"

namespace sorn {

bool program_command_allowed(const shell::CallerPage& caller,
                             const std::vector<shell::PageOrigin>& granted_origins,
                             const std::optional<shell::PageOrigin>& last_backend_origin);

// "Command {name} not allowed by ACL", as the shell refuses its own.
std::string program_command_refused(std::string_view name);

}  // namespace sorn
