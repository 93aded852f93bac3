// The dialog plug-in's page commands: what they ask of the dialog, what they
// answer, and the scope they widen.

#include "shell/plugins/dialog.h"

#include <gtest/gtest.h>

#include "shell/file_scope.h"
#include "support/fake_app.h"
#include "support/files.h"
#include "support/reply_catcher.h"

namespace sorn::shell::plugins {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Wires the dialog plugin to a fake app and a file scope, then lays out a folder with a subfolder
// and two files that can be picked.
class DialogPluginTest : public ::testing::Test {
 protected:
  DialogPluginTest() {
    ApplicationHandle handle(app);
    plugin.setup(handle);
    // The tests query this same scope afterwards, so anything the commands add to it is visible
    // through scope.
    handle.manage(scope);
    fs::create_directories(dir.path() / "picked-folder" / "inner");
    write_file(dir.path() / "picked.txt", "x");
    write_file(dir.path() / "other.txt", "x");
  }

  // The dialog answers `picked`; the command's answer envelope.
  nlohmann::json call(const std::string& command, nlohmann::json args,
                      std::optional<std::vector<fs::path>> picked) {
    // Each call installs a fake dialog that answers picked at once; nullopt stands for a cancel.
    app->file_dialog = [picked](FileDialogRequest, FileDialogAnswer answer) { answer(picked); };
    ReplyCatcher answer;
    // The caller is a remote page with no URL. open and save must be claimed, so commands() has to
    // return true.
    EXPECT_TRUE(plugin.commands({"plugin:dialog|" + command, std::move(args),
                                 CallerPage{"main", "main", false, std::nullopt}, window,
                                 answer.reply()}));
    // A missing answer becomes null, which matches no expected envelope.
    return answer.wait().value_or(nullptr);
  }

  std::shared_ptr<FakeAppCore> app = std::make_shared<FakeAppCore>();
  std::shared_ptr<FileScope> scope = std::make_shared<FileScope>();
  WindowHandle window{std::make_shared<RecordingWindow>("", "main", app)};
  Plugin plugin = dialog_init();
  TempDir dir;
};

TEST_F(DialogPluginTest, OpenAsksForWhatThePageGaveAndAnswersThePath) {
  const auto picked = dir.path() / "picked.txt";
  EXPECT_EQ(call("open",
                 {{"options", {{"title", "Pick a book"}, {"defaultPath", dir.path().string()},
                               {"filters", {{{"name", "Books"}, {"extensions", {"epub", "pdf"}}}}}}}},
                 std::vector<fs::path>{picked}),
            ok(picked.string()));
  // The recorded request must equal one built from the page's options: defaultPath becomes a path,
  // and each filter becomes a name with its extensions.
  FileDialogRequest expected;
  expected.title = "Pick a book";
  expected.default_path = dir.path();
  expected.filters = {{"Books", {"epub", "pdf"}}};
  EXPECT_EQ(app->file_dialog_requests(), std::vector<FileDialogRequest>{expected});
}

TEST_F(DialogPluginTest, APickedFileJoinsTheScopeAloneAndACancelAddsNothing) {
  // A cancel answers ok with null and adds nothing to the scope.
  EXPECT_EQ(call("open", nlohmann::json::object(), std::nullopt), ok(nullptr));
  EXPECT_FALSE(scope->allows(dir.path() / "picked.txt"));

  ASSERT_EQ(call("open", nlohmann::json::object(), std::vector<fs::path>{dir.path() / "picked.txt"}),
            ok((dir.path() / "picked.txt").string()));
  EXPECT_TRUE(scope->allows(dir.path() / "picked.txt"));
  // Only the picked file is allowed: not the file beside it, and not its parent directory.
  EXPECT_FALSE(scope->allows(dir.path() / "other.txt"));
  EXPECT_FALSE(scope->allows(dir.path()));
}

TEST_F(DialogPluginTest, MultipleFilesAnswerAListAndEachJoinsTheScope) {
  const std::vector<fs::path> picked{dir.path() / "picked.txt", dir.path() / "other.txt"};
  EXPECT_EQ(call("open", {{"options", {{"multiple", true}}}}, picked),
            ok({picked[0].string(), picked[1].string()}));
  EXPECT_TRUE(app->file_dialog_requests().at(0).multiple);
  EXPECT_TRUE(scope->allows(picked[0]));
  EXPECT_TRUE(scope->allows(picked[1]));
}

TEST_F(DialogPluginTest, APickedFolderJoinsTheScopeWithEverythingBelowIt) {
  const auto folder = dir.path() / "picked-folder";
  EXPECT_EQ(call("open", {{"options", {{"directory", true}}}}, std::vector<fs::path>{folder}),
            ok(folder.string()));
  EXPECT_TRUE(app->file_dialog_requests().at(0).directory);
  // A picked directory allows paths under it, even ones not yet on disk, but not files beside it.
  EXPECT_TRUE(scope->allows(folder / "inner" / "new.txt"));
  EXPECT_FALSE(scope->allows(dir.path() / "picked.txt"));
}

TEST_F(DialogPluginTest, SaveAnswersTheChosenPathAndItJoinsTheScope) {
  const auto chosen = dir.path() / "new-notes.txt";
  EXPECT_EQ(call("save", {{"options", {{"defaultPath", chosen.string()}}}}, std::vector<fs::path>{chosen}),
            ok(chosen.string()));
  // save sends a request of the Save kind, and the path it answers is allowed afterwards.
  EXPECT_EQ(app->file_dialog_requests().at(0).kind, FileDialogRequest::Kind::Save);
  EXPECT_TRUE(scope->allows(chosen));
}

// Each wrong option type is answered with an error naming the option and the command. The fake
// would pick a file, yet no dialog request is recorded and nothing joins the scope.
TEST_F(DialogPluginTest, WrongTypesAreRefusedBeforeAnyDialog) {
  struct Case {
    const char* command;
    nlohmann::json args;
    std::string error;
  };
  const std::vector<Case> cases{
      {"open", {{"options", "x"}}, "invalid args `options` for command `open`: expected an object"},
      {"open", {{"options", {{"title", 1}}}}, "invalid args `title` for command `open`: expected a string"},
      {"open", {{"options", {{"multiple", "yes"}}}}, "invalid args `multiple` for command `open`: expected a boolean"},
      {"open", {{"options", {{"filters", {{"Books", {"epub"}}}}}}},
       "invalid args `filters` for command `open`: expected a list of {name, extensions} objects"},
      {"save", {{"options", {{"filters", {{{"name", "A"}, {"extensions", {1}}}}}}}},
       "invalid args `filters` for command `save`: expected a list of {name, extensions} objects"},
      {"save", {{"options", {{"defaultPath", false}}}}, "invalid args `defaultPath` for command `save`: expected a string"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.command, c.args, std::vector<fs::path>{dir.path() / "picked.txt"}), err(c.error))
        << c.args.dump();
  }
  EXPECT_TRUE(app->file_dialog_requests().empty());
  EXPECT_FALSE(scope->allows(dir.path() / "picked.txt"));
}

TEST_F(DialogPluginTest, OtherDialogCommandsAreLeftToTheShell) {
  ReplyCatcher answer;
  // Names other than open and save return false, leaving the answer to the router.
  EXPECT_FALSE(plugin.commands({"plugin:dialog|message", nlohmann::json::object(),
                                CallerPage{}, window, answer.reply()}));
}

}  // namespace
}  // namespace sorn::shell::plugins
