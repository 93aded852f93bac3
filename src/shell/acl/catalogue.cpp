#include "shell/acl/catalogue.h"

#include <set>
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

// "manifest:identifier" split at its last colon; a bare identifier belongs
// to `manifest`.
std::pair<std::string, std::string> qualify(const std::string& manifest, const std::string& reference) {
  auto colon = reference.rfind(':');
  if (colon == std::string::npos) return {manifest, reference};
  return {reference.substr(0, colon), reference.substr(colon + 1)};
}

// The shell's own manifests are "core:<area>"; a plug-in's is its name.
std::string area_of(const std::string& manifest) {
  return manifest.starts_with("core:") ? manifest.substr(5) : manifest;
}

// Follows one reference; `open` holds the sets being followed, so that a set
// that names itself again fails instead of recursing for ever.
Result<void> collect(const PermissionCatalogue& catalogue, const std::string& manifest_name,
                     const std::string& reference, std::set<std::string>& open,
                     std::set<std::string>& commands) {
  auto [name, id] = qualify(manifest_name, reference);
  auto manifest = catalogue.find(name);
  if (manifest == catalogue.end()) return make_error("no permission manifest " + name);
  const PermissionManifest& m = manifest->second;
  const PermissionSet* set = nullptr;
  if (id == "default" && m.default_set) set = &*m.default_set;
  if (auto it = m.permission_sets.find(id); it != m.permission_sets.end()) set = &it->second;
  if (set) {
    if (!open.insert(name + ":" + id).second) return make_error("the set " + name + ":" + id + " contains itself");
    for (const auto& member : set->permissions) {
      if (auto done = collect(catalogue, name, member, open, commands); !done) return done;
    }
    open.erase(name + ":" + id);
    return {};
  }
  auto permission = m.permissions.find(id);
  if (permission == m.permissions.end()) return make_error("no permission " + name + ":" + id);
  for (const auto& command : permission->second.commands_allow) {
    commands.insert("plugin:" + area_of(name) + "|" + command);
  }
  return {};
}

}  // namespace

Result<std::vector<std::string>> commands_allowed_by(const PermissionCatalogue& catalogue,
                                                     const std::vector<std::string>& references) {
  std::set<std::string> commands;
  for (const auto& reference : references) {
    std::set<std::string> open;
    if (auto done = collect(catalogue, "", reference, open, commands); !done) {
      return make_error(done.error());
    }
  }
  return std::vector<std::string>(commands.begin(), commands.end());
}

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
