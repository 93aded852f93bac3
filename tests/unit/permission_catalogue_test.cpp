/*
 * Checks the catalogue that build_permission_catalogue makes: its thirteen manifests in name order
 * with their counts, the fields each record carries, the order of allow and deny identifiers, the
 * grouping of file-system identifiers, the commands and scope paths of chosen permissions, and the
 * members of sets. It also expands the main capability's grants by hand and compares them with
 * what commands_allowed_by answers for main_capability_permissions. Finally, it checks that every
 * set member names something that exists.
 */
#include "context/permission_catalogue.h"

#include <gtest/gtest.h>

#include <set>

#include "context/allowed_commands.h"

namespace sorn::context {
namespace {

using shell::PermissionCatalogue;
using shell::PermissionManifest;
using Strings = std::vector<std::string>;

class PermissionCatalogueTest : public ::testing::Test {
 protected:
  // The catalogue is built once for the whole suite, since every test only reads it, and is
  // deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    catalogue_ = new PermissionCatalogue(build_permission_catalogue());
  }
  static void TearDownTestSuite() { delete catalogue_; }
  static const PermissionCatalogue& catalogue() { return *catalogue_; }
  static const PermissionManifest& manifest(const std::string& name) {
    return catalogue_->at(name);
  }

 private:
  static inline PermissionCatalogue* catalogue_ = nullptr;
};

// Any name beginning with core counts as a shell area, core itself included.
bool is_shell_area(const std::string& manifest) { return manifest.starts_with("core"); }

TEST_F(PermissionCatalogueTest, HoldsThirteenManifestsWithTheirCounts) {
  struct Expected {
    std::string name;
    std::size_t permissions, sets, default_members;
  };
  const Expected expected[] = {
      {"core", 0, 0, 9},        {"core:app", 28, 0, 7},   {"core:event", 8, 0, 4},
      {"core:image", 10, 0, 5}, {"core:menu", 44, 0, 22}, {"core:path", 16, 0, 8},
      {"core:resources", 2, 0, 1}, {"core:tray", 22, 0, 11}, {"core:webview", 36, 0, 4},
      {"core:window", 152, 0, 26}, {"dialog", 10, 0, 5}, {"fs", 136, 151, 3},
      {"shell", 10, 0, 1},
  };
  // The expected list is in name order, which is the order the catalogue iterates in, so the
  // iterator is checked against it entry by entry.
  ASSERT_EQ(catalogue().size(), std::size(expected));
  auto it = catalogue().begin();
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    ASSERT_EQ(it->first, e.name);
    EXPECT_EQ(it->second.permissions.size(), e.permissions);
    EXPECT_EQ(it->second.permission_sets.size(), e.sets);
    ASSERT_TRUE(it->second.default_set.has_value());
    EXPECT_EQ(it->second.default_set->permissions.size(), e.default_members);
    ++it;
  }

  // Worked sums: the core manifests hold 28 + 8 + 10 + 44 + 16 + 2 + 22 + 36 + 152 = 318
  // permissions, and dialog, fs and shell hold 10 + 136 + 10 = 156. The 145 scope values all come
  // from the scope- permissions of fs.
  std::size_t shell_areas = 0, plugins = 0, scope_values = 0;
  for (const auto& [name, m] : catalogue()) {
    (is_shell_area(name) ? shell_areas : plugins) += m.permissions.size();
    for (const auto& [id, p] : m.permissions)
      if (p.scope_allow) scope_values += p.scope_allow->size();
  }
  EXPECT_EQ(shell_areas, 318u);
  EXPECT_EQ(plugins, 156u);
  EXPECT_EQ(scope_values, 145u);
}

TEST_F(PermissionCatalogueTest, RecordsCarryOnlyWhatTheyDefine) {
  for (const auto& [name, m] : catalogue()) {
    SCOPED_TRACE(name);
    EXPECT_EQ(m.default_set->identifier, "default");
    EXPECT_EQ(m.default_set->description, "");
    EXPECT_FALSE(m.global_scope_schema.has_value());
    for (const auto& [id, p] : m.permissions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(p.identifier, id);
      EXPECT_FALSE(p.description.has_value());
      EXPECT_FALSE(p.scope_deny.has_value());
      EXPECT_FALSE(p.platforms.has_value());
      EXPECT_FALSE(p.version.has_value());
      // Only fs permissions whose identifier begins with scope- carry allowed scopes. The bare
      // scope permission does not, because the dash is required.
      EXPECT_EQ(p.scope_allow.has_value(), name == "fs" && id.starts_with("scope-"));
    }
    for (const auto& [id, set] : m.permission_sets) {
      EXPECT_EQ(set.identifier, id);
      EXPECT_EQ(set.description, "");
      // Every named set holds exactly two members.
      EXPECT_EQ(set.permissions.size(), 2u) << id;
    }
  }
}

// Within each manifest, in iteration order, no allow- identifier may come after the first deny-
// identifier. seen_deny stays set once a deny- identifier is met.
TEST_F(PermissionCatalogueTest, AllowPermissionsComeBeforeDenyPermissions) {
  for (const auto& [name, m] : catalogue()) {
    bool seen_deny = false;
    for (const auto& [id, p] : m.permissions) {
      seen_deny = seen_deny || id.starts_with("deny-");
      EXPECT_FALSE(seen_deny && id.starts_with("allow-")) << name << " " << id;
    }
  }
}

TEST_F(PermissionCatalogueTest, FileSystemPermissionsFallInTheirGroups) {
  // Runs of identifiers sharing a group prefix, in map order.
  std::vector<std::pair<std::string, int>> runs;
  for (const auto& [id, p] : manifest("fs").permissions) {
    // The group is the identifier up to and including its first dash, so allow-open gives allow-,
    // and the bare scope is its own group. An identifier without a dash would give an empty group,
    // since npos + 1 wraps to 0.
    std::string group = id == "scope" ? id : id.substr(0, id.find('-') + 1);
    if (runs.empty() || runs.back().first != group) runs.emplace_back(group, 0);
    ++runs.back().second;
  }
  // The runs sum to 25 + 1 + 27 + 5 + 1 + 75 + 2 = 136, the fs permission count.
  const std::vector<std::pair<std::string, int>> expected = {
      {"allow-", 25}, {"create-", 1}, {"deny-", 27}, {"read-", 5},
      {"scope", 1},   {"scope-", 75}, {"write-", 2},
  };
  EXPECT_EQ(runs, expected);
}

struct PermissionCase {
  std::string manifest, id;
  Strings allow, deny, scope_paths;
};

Strings scope_paths(const shell::Permission& p) {
  Strings paths;
  if (p.scope_allow)
    for (const auto& value : *p.scope_allow) {
      // Each scope value must be an object holding the path key alone.
      EXPECT_EQ(value.size(), 1u);
      paths.push_back(value.at("path").get<std::string>());
    }
  return paths;
}

TEST_F(PermissionCatalogueTest, PermissionsHoldTheirCommandsAndScopes) {
  // allow-write-file grants open and write beside write_file, while its deny partner lists
  // write_file alone. deny-webview-data-linux and scope carry neither commands nor scope paths.
  const PermissionCase cases[] = {
      {"core:event", "allow-emit-to", {"emit_to"}, {}, {}},
      {"core:event", "deny-emit-to", {}, {"emit_to"}, {}},
      {"core:app", "allow-sorn-version", {"sorn_version"}, {}, {}},
      {"core:window", "allow-set-title", {"set_title"}, {}, {}},
      {"shell", "allow-stdin-write", {"stdin_write"}, {}, {}},
      {"fs", "allow-write-file", {"write_file", "open", "write"}, {}, {}},
      {"fs", "deny-write-file", {}, {"write_file"}, {}},
      {"fs", "allow-read-text-file-lines", {"read_text_file_lines", "read_text_file_lines_next"},
       {}, {}},
      {"fs", "deny-read-text-file-lines", {}, {"read_text_file_lines"}, {}},
      {"fs", "create-app-specific-dirs", {"mkdir"}, {}, {}},
      {"fs", "read-app-specific-dirs-recursive",
       {"read_dir", "read_file", "read_text_file", "read_text_file_lines",
        "read_text_file_lines_next", "exists"},
       {}, {}},
      {"fs", "read-meta", {"read_dir", "stat", "lstat", "fstat", "exists", "size"}, {}, {}},
      {"fs", "deny-webview-data-linux", {}, {}, {}},
      {"fs", "scope", {}, {}, {}},
      {"fs", "scope-exe-recursive", {}, {}, {"$EXE", "$EXE/**"}},
      {"fs", "scope-appconfig", {}, {}, {"$APPCONFIG", "$APPCONFIG/*"}},
      {"fs", "scope-video-index", {}, {}, {"$VIDEO"}},
      {"fs", "scope-app", {}, {},
       {"$APPCONFIG", "$APPCONFIG/*", "$APPDATA", "$APPDATA/*", "$APPLOCALDATA",
        "$APPLOCALDATA/*", "$APPCACHE", "$APPCACHE/*", "$APPLOG", "$APPLOG/*"}},
      {"fs", "scope-app-index", {}, {},
       {"$APPCONFIG", "$APPDATA", "$APPLOCALDATA", "$APPCACHE", "$APPLOG"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manifest + " " + c.id);
    const auto& permissions = manifest(c.manifest).permissions;
    auto it = permissions.find(c.id);
    ASSERT_NE(it, permissions.end());
    EXPECT_EQ(it->second.commands_allow, c.allow);
    EXPECT_EQ(it->second.commands_deny, c.deny);
    EXPECT_EQ(scope_paths(it->second), c.scope_paths);
  }
}

TEST_F(PermissionCatalogueTest, SetsHoldTheirMembersInOrder) {
  const std::pair<std::string, Strings> cases[] = {
      {"allow-home-meta", {"read-meta", "scope-home-index"}},
      {"allow-appcache-read-recursive", {"read-all", "scope-appcache-recursive"}},
      {"allow-app-write", {"write-all", "scope-app"}},
      {"deny-default", {"deny-webview-data-linux", "deny-webview-data-windows"}},
  };
  const auto& sets = manifest("fs").permission_sets;
  for (const auto& [id, members] : cases) {
    ASSERT_TRUE(sets.contains(id)) << id;
    EXPECT_EQ(sets.at(id).permissions, members) << id;
  }
  // deny-default sorts last among the fs sets.
  EXPECT_EQ(sets.rbegin()->first, "deny-default");

  // The core default set refers by full name to core:path:default first.
  EXPECT_EQ(manifest("core").default_set->permissions.front(), "core:path:default");
  EXPECT_EQ(manifest("fs").default_set->permissions,
            (Strings{"create-app-specific-dirs", "read-app-specific-dirs-recursive",
                     "deny-default"}));
}

// Splits "manifest:identifier" at its last colon; a bare identifier stays in `manifest`.
std::pair<std::string, std::string> qualify(const std::string& manifest, const std::string& ref) {
  // rfind splits at the last colon, so core:path:default gives core:path and default. A bare
  // allow-open stays in the manifest it is found in.
  auto colon = ref.rfind(':');
  if (colon == std::string::npos) return {manifest, ref};
  return {ref.substr(0, colon), ref.substr(colon + 1)};
}

// The full command names that a permission, a set or a default set allows.
void collect_granted(const PermissionCatalogue& catalogue, const std::string& manifest_name,
                     const std::string& ref, std::set<std::string>& out) {
  auto [name, id] = qualify(manifest_name, ref);
  const auto& m = catalogue.at(name);
  const shell::PermissionSet* set = nullptr;
  // default names the manifest's default set, and a named set found next takes its place. Anything
  // else is looked up as a single permission.
  if (id == "default") set = &*m.default_set;
  if (auto it = m.permission_sets.find(id); it != m.permission_sets.end()) set = &it->second;
  if (set) {
    for (const auto& member : set->permissions) collect_granted(catalogue, name, member, out);
    return;
  }
  const auto& permission = m.permissions.at(id);
  // Granted permissions are expected to allow commands only, with no deny list and no scope.
  EXPECT_TRUE(permission.commands_deny.empty()) << name << " " << id;
  EXPECT_FALSE(permission.scope_allow.has_value()) << name << " " << id;
  // Shell-area commands drop the core: prefix, so allow-set-title in core:window would give
  // plugin:window|set_title. Plugin manifests keep their whole name.
  std::string area = is_shell_area(name) ? name.substr(name.find(':') + 1) : name;
  for (const auto& command : permission.commands_allow)
    out.insert("plugin:" + area + "|" + command);
}

TEST_F(PermissionCatalogueTest, GrantedPermissionsAllowExactlyTheGrantedCommands) {
  const std::pair<std::string, Strings> grants[] = {
      {"core", {"default"}},
      {"dialog", {"allow-open", "allow-save"}},
      {"fs",
       {"allow-copy-file", "allow-exists", "allow-mkdir", "allow-open", "allow-read-dir",
        "allow-read-file", "allow-remove", "allow-rename", "allow-write", "allow-write-file"}},
      {"shell", {"allow-execute", "allow-open"}},
  };
  std::set<std::string> allowed;
  for (const auto& [manifest_name, ids] : grants)
    for (const auto& id : ids) collect_granted(catalogue(), manifest_name, id, allowed);

  // Comparing as sets means order and repeats in the answer do not matter.
  auto names = shell::commands_allowed_by(catalogue(), main_capability_permissions);
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(allowed, std::set<std::string>(names->begin(), names->end()));
  // allow-set-title exists in core:window, yet the grants, core's default set included, do not
  // reach set_title.
  EXPECT_FALSE(allowed.contains("plugin:window|set_title"));
}

TEST_F(PermissionCatalogueTest, EverySetMemberExists) {
  for (const auto& [name, m] : catalogue()) {
    // The default set is checked along with the named ones. A member may name a permission, a set
    // or a default.
    std::vector<const shell::PermissionSet*> sets = {&*m.default_set};
    for (const auto& [id, set] : m.permission_sets) sets.push_back(&set);
    for (const auto* set : sets)
      for (const auto& member : set->permissions) {
        auto [target, id] = qualify(name, member);
        ASSERT_TRUE(catalogue().contains(target)) << member;
        const auto& t = catalogue().at(target);
        EXPECT_TRUE(id == "default" || t.permissions.contains(id) || t.permission_sets.contains(id))
            << name << " " << set->identifier << " -> " << member;
      }
  }
}

}  // namespace
}  // namespace sorn::context
