#pragma once
// The resolved permission set of "main-capability": which of the shell's and
// the plug-ins' page commands the main window's pages may call, and from
// which origins.

#include <string>
#include <vector>

#include "context/fixed_values.h"
#include "result.h"
#include "shell/acl/access.h"
#include "shell/acl/catalogue.h"

namespace sorn::context {

// The permissions that "main-capability" holds, as references into the
// permission catalogue: the shell's default sets and single permissions of
// the three plug-ins.
extern const std::vector<std::string> main_capability_permissions;

// The patterns every grant is made of; tests replace them to force a failure.
struct GrantPatterns {
  std::string window_label{main_window_label};
  std::string loopback_origin = "http://127.0.0.1:" + std::string(backend_port) + "/*";
  std::string localhost_origin = "http://localhost:" + std::string(backend_port) + "/*";
};

// Every command that the capability's permissions allow, in ascending byte
// order, with its three entries (app pages, then the two
// backend origins), each entry with its own compiled patterns. Fails naming
// the pattern that does not compile or the permission that names nothing.
Result<shell::AllowedCommandTable> build_allowed_command_table(
    const shell::PermissionCatalogue& catalogue, const GrantPatterns& patterns = {});

}  // namespace sorn::context
