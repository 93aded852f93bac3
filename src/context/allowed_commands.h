#pragma once
// The resolved permission set of "main-capability": which of the shell's and
// the plug-ins' page commands the main window's pages may call, and from
// which origins.

#include <string>
#include <vector>

#include "shell/acl/access.h"
#include "result.h"

namespace sorn::context {

// The patterns every grant is made of; tests replace them to force a failure.
struct GrantPatterns {
  std::string window_label = "main";
  std::string loopback_origin = "http://127.0.0.1:5001/*";
  std::string localhost_origin = "http://localhost:5001/*";
};

// The full names ("plugin:<area>|<command>") of the granted commands, in
// ascending byte order.
std::vector<std::string> granted_command_names();

// Every granted command with its three entries (app pages, then the two
// backend origins), each entry with its own compiled patterns. Fails naming
// the pattern that does not compile.
Result<shell::AllowedCommandTable> build_allowed_command_table(const GrantPatterns& patterns = {});

}  // namespace sorn::context
