#pragma once
// The permission catalogue kept by the shell's authority: the manifests of
// the shell's own areas and of its three plug-ins, fixed at build time.

#include "shell/acl/catalogue.h"

namespace sorn::context {

shell::PermissionCatalogue build_permission_catalogue();

}  // namespace sorn::context
