/*
 * Checks the command table built from the permission catalogue. It covers which plugin commands
 * the one capability grants, grouped by the text between "plugin:" and "|", and that each command
 * carries the same three access entries. It also drives commands_allowed_by directly on a small
 * hand-made catalogue to show how sets resolve across manifests. Finally it feeds
 * build_allowed_command_table malformed grant patterns to check that the error names the pattern.
 * Each test builds its own catalogue and table, so none depends on another's state.
 */
#include "context/allowed_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "context/permission_catalogue.h"

namespace sorn::context {
namespace {

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
// void. On a failed build it answers an empty list, which the caller's count check then reports.
std::vector<std::string> granted_names() {
  auto table = build_allowed_command_table(build_permission_catalogue());
  EXPECT_TRUE(table.ok()) << table.error();
  std::vector<std::string> names;
  if (table) {
    for (const auto& [name, entries] : table->allowed_commands) names.push_back(name);
  }
  return names;
}

TEST(AllowedCommandsTest, TheCapabilityGrantsTheHundredAndTwoCommandsByArea) {
  auto names = granted_names();
  EXPECT_EQ(names.size(), 102u);
  std::map<std::string, int> per_area;
  for (const auto& name : names) {
    ASSERT_TRUE(name.starts_with("plugin:")) << name;
    // The area is the text after the seven characters of "plugin:" up to the bar. For
    // "plugin:fs|write_file" the bar is at index 9, so substr(7, 2) gives "fs".
    per_area[name.substr(7, name.find('|') - 7)]++;
  }
  // The twelve counts add up to 7+2+4+10+5+22+8+1+2+11+4+26 = 102, so with the size check above no
  // command falls outside these areas.
  EXPECT_EQ(per_area, (std::map<std::string, int>{{"app", 7}, {"dialog", 2}, {"event", 4},
                                                  {"fs", 10}, {"image", 5}, {"menu", 22},
                                                  {"path", 8}, {"resources", 1}, {"shell", 2},
                                                  {"tray", 11}, {"webview", 4}, {"window", 26}}));
  for (const char* granted : {"plugin:event|listen", "plugin:window|title", "plugin:app|sorn_version",
                              "plugin:fs|write_file", "plugin:shell|execute"}) {
    // binary_search needs the names in ascending order, so these checks rely on the table yielding
    // its commands sorted.
    EXPECT_TRUE(std::ranges::binary_search(names, std::string(granted))) << granted;
  }
  // Each refused name lies in an area that has granted commands, so its absence shows the grant is
  // per command and not per area.
  for (const char* refused : {"plugin:window|set_title", "plugin:dialog|message",
                              "plugin:fs|read_text_file", "plugin:shell|spawn", "plugin:app|app_hide"}) {
    EXPECT_FALSE(std::ranges::binary_search(names, std::string(refused))) << refused;
  }
}

TEST(AllowedCommandsTest, EveryCommandHasTheThreeEntries) {
  auto table = build_allowed_command_table(build_permission_catalogue());
  ASSERT_TRUE(table.ok()) << table.error();

  // Entry order is fixed: index 0 is the shell's own pages, 1 the loopback backend origin, 2 the
  // localhost backend origin.
  const std::optional<std::string> expected_origins[] = {
      std::nullopt, "http://127.0.0.1:5001/*", "http://localhost:5001/*"};
  // Collects pointers rather than pattern text, so two entries sharing one compiled pattern would
  // count only once.
  std::set<const shell::UrlPattern*> compiled;
  for (const auto& [name, entries] : table->allowed_commands) {
    SCOPED_TRACE(name);
    ASSERT_EQ(entries.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      const auto& entry = entries[i];
      if (!expected_origins[i]) {
        EXPECT_TRUE(std::holds_alternative<shell::LocalOrigin>(entry.origin));
      } else {
        ASSERT_TRUE(std::holds_alternative<shell::RemoteOrigin>(entry.origin));
        const auto& remote = std::get<shell::RemoteOrigin>(entry.origin);
        EXPECT_EQ(remote.source, *expected_origins[i]);
        ASSERT_NE(remote.pattern, nullptr);
        compiled.insert(remote.pattern.get());
      }
      ASSERT_EQ(entry.window_patterns.size(), 1u);
      EXPECT_EQ(entry.window_patterns[0].source(), "main");
      EXPECT_TRUE(entry.webview_patterns.empty());
      EXPECT_FALSE(entry.scope_key.has_value());
    }
  }
  // Each remote entry parsed its own pattern.
  EXPECT_EQ(compiled.size(), 2 * table->allowed_commands.size());

  // The catalogue yields grants only: nothing denied, no scopes, and no app entries that would
  // subject the program's own commands to checks.
  EXPECT_TRUE(table->denied_commands.empty());
  EXPECT_TRUE(table->command_scopes.empty());
  EXPECT_TRUE(table->global_scopes.empty());
  EXPECT_FALSE(table->has_app_entries);
}

TEST(CommandsAllowedBy, FollowsSetsAcrossManifestsAndRefusesUnknownOrCircularReferences) {
  shell::PermissionCatalogue catalogue;
  shell::PermissionManifest a;
  // Manifest "plug" grants x and y through allow-x. Its set "both" also names another manifest's
  // default set, and "loop" names itself.
  a.permissions["allow-x"] = {"allow-x", {}, {"x", "y"}, {}, {}, {}, {}, {}};
  a.permission_sets["both"] = {"both", "", {"allow-x", "core:b:default"}};
  a.permission_sets["loop"] = {"loop", "", {"allow-x", "loop"}};
  shell::PermissionManifest b;
  b.default_set = shell::PermissionSet{"default", "", {"allow-z"}};
  b.permissions["allow-z"] = {"allow-z", {}, {"z"}, {}, {}, {}, {}, {}};
  catalogue["plug"] = a;
  catalogue["core:b"] = b;

  // plug:both resolves allow-x to x and y, and core:b:default to b's default set, whose allow-z
  // gives z. The expected list drops "core:" from the command name and comes out sorted.
  auto both = shell::commands_allowed_by(catalogue, {"plug:both"});
  ASSERT_TRUE(both) << both.error();
  EXPECT_EQ(*both, (std::vector<std::string>{"plugin:b|z", "plugin:plug|x", "plugin:plug|y"}));
  // An unknown set in a known manifest, an unknown manifest, and a set that refers to itself each
  // give an error rather than a partial list.
  EXPECT_FALSE(shell::commands_allowed_by(catalogue, {"plug:missing"}));
  EXPECT_FALSE(shell::commands_allowed_by(catalogue, {"nowhere:default"}));
  EXPECT_FALSE(shell::commands_allowed_by(catalogue, {"plug:loop"}));
}

TEST(AllowedCommandsTest, APatternThatDoesNotCompileIsAnError) {
  GrantPatterns bad_label;
  bad_label.window_label = "[main";
  GrantPatterns bad_loopback;
  bad_loopback.loopback_origin = "http://127.0.0.1:5001/(";
  GrantPatterns bad_localhost;
  bad_localhost.localhost_origin = "http://localhost:5001/(";

  // Each expected text is the pattern wrapped in double quotes, so the error must quote the
  // pattern that failed, whichever of the three slots it was in.
  const std::pair<GrantPatterns, std::string> cases[] = {
      {bad_label, "\"[main\""},
      {bad_loopback, "\"http://127.0.0.1:5001/(\""},
      {bad_localhost, "\"http://localhost:5001/(\""},
  };
  for (const auto& [patterns, named] : cases) {
    auto table = build_allowed_command_table(build_permission_catalogue(), patterns);
    ASSERT_FALSE(table.ok()) << named;
    EXPECT_NE(table.error().find(named), std::string::npos) << table.error();
    // The parser's own message follows the pattern.
    EXPECT_GT(table.error().size(), table.error().find(named) + named.size() + 2) << table.error();
  }
}

}  // namespace
}  // namespace sorn::context
