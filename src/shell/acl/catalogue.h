#pragma once
// The permission catalogue: the manifests of permissions that the shell and
// its plug-ins define for their page commands. Kept by the permission
// authority; what a page may call is decided by the AllowedCommandTable.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"
#include "shell/acl/access.h"

namespace sorn::shell {

struct Permission {
  std::string identifier;
  std::optional<std::string> description;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<std::vector<ScopeValue>> scope_allow;
  std::optional<std::vector<ScopeValue>> scope_deny;
  std::optional<std::vector<std::uint8_t>> platforms;
  std::optional<std::uint64_t> version;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  // Bare identifiers of the same manifest, or "manifest:identifier".
  std::vector<std::string> permissions;
};

struct PermissionManifest {
  std::optional<PermissionSet> default_set;
  std::optional<nlohmann::json> global_scope_schema;
  std::map<std::string, Permission> permissions;
  std::map<std::string, PermissionSet> permission_sets;
};

using PermissionCatalogue = std::map<std::string, PermissionManifest>;

// Each stores under `key` and answers what the key held before, if anything.
std::optional<Permission> insert_permission(std::map<std::string, Permission>& map,
                                            std::string key, Permission permission);
std::optional<PermissionSet> insert_permission_set(std::map<std::string, PermissionSet>& map,
                                                   std::string key, PermissionSet set);
std::optional<ScopeValue> insert_scope_value(nlohmann::json::object_t& map, std::string key,
                                             ScopeValue value);
std::optional<PermissionManifest> insert_manifest(PermissionCatalogue& catalogue,
                                                  std::string name, PermissionManifest manifest);

// The full names ("plugin:<area>|<command>") of the commands that the
// permissions `references` allow, in ascending byte order. A reference is
// "<manifest>:<identifier>" and names a permission, a set or "default"; sets
// are followed to their members. The shell's manifests "core:<area>" give
// the area "<area>". Fails for a reference that names nothing.
Result<std::vector<std::string>> commands_allowed_by(const PermissionCatalogue& catalogue,
                                                     const std::vector<std::string>& references);

}  // namespace sorn::shell
