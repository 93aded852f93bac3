/*
 * Tests the permission authority's check, which decides which callers may run which commands. The
 * helper caller turns a URL, a window label and a web-view label into a CallerPage, with the empty
 * URL standing for the shell's own page. The first test runs the real table from the catalogue
 * through a list of cases. The others build one-command tables with one_command_table to isolate
 * web-view patterns, denial and app entries. Each refusal is compared with the text made by
 * refusal.
 */
#include "shell/acl/authority.h"

#include <gtest/gtest.h>

#include "context/allowed_commands.h"
#include "context/permission_catalogue.h"

namespace sorn::shell {
namespace {

constexpr const char* app_page = "";  // an app page served by the shell itself

CallerPage caller(const std::string& url, std::string window = "main",
                  std::string webview = "main") {
  // Fields in order are window, web view, whether the page is local, then the URL, which is filled
  // in below only for remote pages.
  CallerPage page{std::move(window), std::move(webview), url == app_page, std::nullopt};
  if (!page.is_local) {
    auto parsed = parse_url(url);
    // A URL that fails to parse leaves url empty, so such a caller can match no remote origin.
    if (parsed.ok()) page.url = *parsed;
  }
  return page;
}

std::string refusal(const std::string& command) {
  return "Command " + command + " not allowed by ACL";
}

struct CheckCase {
  std::string what, url, window, webview, command;
  bool granted;
};

TEST(AuthorityTest, GrantsTheTableToAppPagesAndTheBackendOnly) {
  auto table = context::build_allowed_command_table(context::build_permission_catalogue());
  ASSERT_TRUE(table.ok()) << table.error();
  auto authority = runtime_authority_new({}, std::move(*table));

  // Remote origins match on scheme, host and port as written: another port, https, or [::1] for
  // the same machine is refused. Path, query and fragment do not matter, and a URL with no path
  // still matches. Port 99999 does not parse at all. Commands without the "plugin:" prefix pass
  // from any page because this table has no app entries. The prefix must match exactly, so
  // "Plugin:" counts as one of the program's own commands.
  const CheckCase cases[] = {
      {"app page listens", app_page, "main", "main", "plugin:event|listen", true},
      {"app page emits", app_page, "main", "main", "plugin:event|emit", true},
      {"command not in the table", app_page, "main", "main", "plugin:window|set_title", false},
      {"dialog message not granted", app_page, "main", "main", "plugin:dialog|message", false},
      {"backend page with path, query, fragment", "http://127.0.0.1:5001/a?b#c", "main", "main",
       "plugin:window|title", true},
      {"backend on localhost without path", "http://localhost:5001", "main", "main",
       "plugin:fs|write_file", true},
      {"other port", "http://127.0.0.1:5002/a?b#c", "main", "main", "plugin:window|title", false},
      {"https", "https://localhost:5001/", "main", "main", "plugin:window|title", false},
      {"other host name for the machine", "http://[::1]:5001/", "main", "main",
       "plugin:window|title", false},
      {"URL that did not parse", "http://127.0.0.1:99999/", "main", "main", "plugin:window|title",
       false},
      {"other window", "http://127.0.0.1:5001/", "main2", "main", "plugin:window|title", false},
      {"window label differs in case", app_page, "Main", "main", "plugin:event|listen", false},
      {"program's own command from any page", "https://example.com/", "other", "other",
       "start_backend", true},
      {"unknown own command is left to the handler", app_page, "main", "main", "no_such", true},
      {"prefix is case-sensitive", "https://example.com/", "main", "main",
       "Plugin:window|set_title", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto result = authority->check(c.command, caller(c.url, c.window, c.webview));
    EXPECT_EQ(result.ok(), c.granted);
    if (!c.granted) {
      EXPECT_EQ(result.error(), refusal(c.command));
    }
  }
}

// One command granted to app pages in windows matching `window` or web views
// matching `webview`.
AllowedCommandTable one_command_table(const std::string& command, std::vector<std::string> window,
                                      std::vector<std::string> webview) {
  // A local-origin entry with no scope: only the shell's own pages can match it.
  AccessEntry entry{LocalOrigin{}, {}, {}, std::nullopt};
  for (const auto& p : window) entry.window_patterns.push_back(*glob_pattern_new(p));
  for (const auto& p : webview) entry.webview_patterns.push_back(*glob_pattern_new(p));
  AllowedCommandTable table;
  insert_allowed_command(table.allowed_commands, command, {entry});
  return table;
}

TEST(AuthorityTest, AWebViewPatternGrantsWhenTheWindowDoesNot) {
  PermissionAuthority authority({}, one_command_table("plugin:a|b", {"main"}, {"side-*"}));
  // Window "other" fails its pattern but web view "side-1" matches "side-*", so a match on either
  // label is enough to grant.
  EXPECT_TRUE(authority.check("plugin:a|b", caller(app_page, "other", "side-1")).ok());
  EXPECT_TRUE(authority.check("plugin:a|b", caller(app_page, "main", "other")).ok());
  EXPECT_FALSE(authority.check("plugin:a|b", caller(app_page, "other", "other")).ok());
}

TEST(AuthorityTest, ADeniedCommandIsRefusedWhateverItsEntries) {
  auto table = one_command_table("plugin:a|b", {"*"}, {});
  // The denied entry names window "nobody", which the caller's "main" does not match. The refusal
  // still comes, so denial does not depend on its entries matching the caller.
  table.denied_commands = one_command_table("plugin:a|b", {"nobody"}, {}).allowed_commands;
  PermissionAuthority authority({}, std::move(table));
  auto result = authority.check("plugin:a|b", caller(app_page));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), refusal("plugin:a|b"));
}

TEST(AuthorityTest, AppEntriesSubjectTheProgramsOwnCommands) {
  auto table = one_command_table("start_backend", {"main"}, {});
  // With app entries present, commands without the "plugin:" prefix are checked as well, so
  // select_file, absent from the table, is refused.
  table.has_app_entries = true;
  PermissionAuthority authority({}, std::move(table));
  EXPECT_TRUE(authority.is_checked("select_file"));
  EXPECT_TRUE(authority.check("start_backend", caller(app_page)).ok());
  EXPECT_EQ(authority.check("select_file", caller(app_page)).error(), refusal("select_file"));

  PermissionAuthority without({}, AllowedCommandTable{});
  EXPECT_FALSE(without.is_checked("select_file"));
  // Without app entries, only the full "plugin:" prefix, colon included, marks a command as
  // checked.
  EXPECT_FALSE(without.is_checked("plugin"));
  EXPECT_TRUE(without.is_checked("plugin:"));
}

}  // namespace
}  // namespace sorn::shell
