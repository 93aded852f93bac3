#include "shell/acl/catalogue.h"

#include <utility>

namespace sorn::shell {

namespace {

// Stores `value` under `key`; hands back whatever the key held before.
template <class Map, class Value>
std::optional<Value> insert_or_replace(Map& map, std::string key, Value value) {
  // try_emplace leaves key and value untouched when the key is already there.
  auto [it, inserted] = map.try_emplace(std::move(key), std::move(value));
  if (inserted) return std::nullopt;
  return std::exchange(it->second, std::move(value));
}

}  // namespace

std::optional<Permission> insert_permission(std::map<std::string, Permission>& map,
                                            std::string key, Permission permission) {
  return insert_or_replace(map, std::move(key), std::move(permission));
}

std::optional<PermissionSet> insert_permission_set(std::map<std::string, PermissionSet>& map,
                                                   std::string key, PermissionSet set) {
  return insert_or_replace(map, std::move(key), std::move(set));
}

std::optional<ScopeValue> insert_scope_value(nlohmann::json::object_t& map, std::string key,
                                             ScopeValue value) {
  return insert_or_replace(map, std::move(key), std::move(value));
}

std::optional<PermissionManifest> insert_manifest(PermissionCatalogue& catalogue,
                                                  std::string name, PermissionManifest manifest) {
  return insert_or_replace(catalogue, std::move(name), std::move(manifest));
}

}  // namespace sorn::shell
