// The child-process and URL-opening plug-in: which URLs reach the default
// handler, and that no program runs.

#include "shell/plugins/shell.h"

#include <gtest/gtest.h>

#include "support/fake_app.h"
#include "support/reply_catcher.h"

namespace sorn::shell::plugins {
namespace {

using namespace test;

class ShellPluginTest : public ::testing::Test {
 protected:
  ShellPluginTest() { plugin.setup(ApplicationHandle(app)); }

  // Each call goes through plugin.commands with a default caller and returns the answer, or null
  // when none came.
  nlohmann::json call(const std::string& command, nlohmann::json args) {
    ReplyCatcher answer;
    EXPECT_TRUE(plugin.commands({"plugin:shell|" + command, std::move(args), CallerPage{}, window,
                                 answer.reply()}));
    return answer.wait().value_or(nullptr);
  }

  std::shared_ptr<FakeAppCore> app = std::make_shared<FakeAppCore>();
  WindowHandle window{std::make_shared<RecordingWindow>("", "main", app)};
  Plugin plugin = shell_init();
};

// The expected URLs show the normalisation the handler receives: scheme and host in lower case, a
// root path added, and spaces percent-encoded.
TEST_F(ShellPluginTest, OpensWebMailAndPhoneUrlsWithTheDefaultHandler) {
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://example.org/a b?q=1#x", "https://example.org/a%20b?q=1#x"},
      {"http://127.0.0.1:5001/", "http://127.0.0.1:5001/"},
      {"HTTPS://Example.ORG", "https://example.org/"},
      {"mailto:reader@example.org?subject=Hi", "mailto:reader@example.org?subject=Hi"},
      {"tel:+49-30-1234", "tel:+49-30-1234"},
  };
  std::vector<std::string> handed_on;
  for (const auto& [given, opened] : cases) {
    EXPECT_EQ(call("open", {{"path", given}}), ok(nullptr)) << given;
    handed_on.push_back(opened);
  }
  EXPECT_EQ(app->opened_urls, handed_on);
}

TEST_F(ShellPluginTest, RefusesEveryOtherUrlOrTextWithoutOpeningIt) {
  // Any scheme other than the four allowed is refused, whatever its letter case. Plain paths, a
  // leading space and text with no scheme are refused as well, and nothing is opened.
  for (const std::string text :
       {"file:///etc/passwd", "FILE:///etc/passwd", "/etc/passwd", "ftp://example.org/",
        "javascript:alert(1)", "data:text/html,x", "sorn-backend", "app://localhost/",
        " smb://host/share", "", "x-scheme-handler/https:", "help:gnome-help"}) {
    EXPECT_EQ(call("open", {{"path", text}}),
              err("refused to open `" + text + "`: only http, https, mailto and tel URLs are opened"))
        << text;
  }
  EXPECT_TRUE(app->opened_urls.empty());
}

TEST_F(ShellPluginTest, OpenWantsItsUrlAsAString) {
  // A missing or non-string path is refused with the shell's argument error before any URL check.
  EXPECT_EQ(call("open", nlohmann::json::object()),
            err("invalid args `path` for command `open`: missing required key path"));
  EXPECT_EQ(call("open", {{"path", 1}}), err("invalid args `path` for command `open`: expected a string"));
  EXPECT_TRUE(app->opened_urls.empty());
}

// execute is refused whatever its arguments, so no program, argument list or working folder is
// ever used.
TEST_F(ShellPluginTest, ExecuteRunsNoProgram) {
  for (const auto& args : {nlohmann::json::object(),
                           nlohmann::json{{"program", "sh"}, {"args", {"-c", "touch /tmp/x"}}},
                           nlohmann::json{{"program", "/usr/bin/true"}, {"options", {{"cwd", "/"}}}}}) {
    EXPECT_EQ(call("execute", args),
              err("plugin:shell|execute is refused: no program is allowed to run"));
  }
}

TEST_F(ShellPluginTest, OtherCommandsAreLeftToTheShell) {
  ReplyCatcher answer;
  // plugin.commands returns false for a command it does not take, so spawn gets no answer from
  // this plug-in.
  EXPECT_FALSE(plugin.commands({"plugin:shell|spawn", nlohmann::json::object(), CallerPage{}, window,
                                answer.reply()}));
}

}  // namespace
}  // namespace sorn::shell::plugins
