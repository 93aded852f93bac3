/*
 * Decides whether a calling page may run a program command. Local pages always may. Any other page
 * needs a URL whose web origin is among the granted origins or equals the origin that
 * start_backend last returned.
 */
#include "main/program_command_gate.h"

#include <algorithm>

namespace sorn {

bool program_command_allowed(const shell::CallerPage& caller,
                             const std::vector<shell::PageOrigin>& granted_origins,
                             const std::optional<shell::PageOrigin>& last_backend_origin) {
  if (caller.is_local) return true;
  if (!caller.url) return false;
  auto origin = shell::web_origin_of(*caller.url);
  if (!origin) return false;
  return std::ranges::find(granted_origins, *origin) != granted_origins.end() ||
         (last_backend_origin && *origin == *last_backend_origin);
}

std::string program_command_refused(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace sorn
