#include "context/allowed_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace sorn::context {
namespace {

TEST(AllowedCommandsTest, NamesAreUniqueAndInByteOrder) {
  auto names = granted_command_names();
  EXPECT_EQ(names.size(), 102u);
  EXPECT_TRUE(std::ranges::adjacent_find(names, std::ranges::greater_equal{}) == names.end());
  for (const auto& name : names) EXPECT_TRUE(name.starts_with("plugin:")) << name;
}

TEST(AllowedCommandsTest, EveryCommandHasTheThreeEntries) {
  auto table = build_allowed_command_table();
  ASSERT_TRUE(table.ok()) << table.error();

  std::vector<std::string> keys;
  for (const auto& [name, entries] : table->allowed_commands) keys.push_back(name);
  EXPECT_EQ(keys, granted_command_names());

  const std::optional<std::string> expected_origins[] = {
      std::nullopt, "http://127.0.0.1:5001/*", "http://localhost:5001/*"};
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

  EXPECT_TRUE(table->denied_commands.empty());
  EXPECT_TRUE(table->command_scopes.empty());
  EXPECT_TRUE(table->global_scopes.empty());
  EXPECT_FALSE(table->has_app_entries);
}

TEST(AllowedCommandsTest, APatternThatDoesNotCompileIsAnError) {
  GrantPatterns bad_label;
  bad_label.window_label = "[main";
  GrantPatterns bad_loopback;
  bad_loopback.loopback_origin = "http://127.0.0.1:5001/(";
  GrantPatterns bad_localhost;
  bad_localhost.localhost_origin = "http://localhost:5001/(";

  const std::pair<GrantPatterns, std::string> cases[] = {
      {bad_label, "\"[main\""},
      {bad_loopback, "\"http://127.0.0.1:5001/(\""},
      {bad_localhost, "\"http://localhost:5001/(\""},
  };
  for (const auto& [patterns, named] : cases) {
    auto table = build_allowed_command_table(patterns);
    ASSERT_FALSE(table.ok()) << named;
    EXPECT_NE(table.error().find(named), std::string::npos) << table.error();
    // The parser's own message follows the pattern.
    EXPECT_GT(table.error().size(), table.error().find(named) + named.size() + 2) << table.error();
  }
}

}  // namespace
}  // namespace sorn::context
