// The file-system plug-in: no path outside the scope, links and dots
// resolved first, and each command's answer inside it.

#include "shell/plugins/fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/file_scope.h"
#include "shell/resource_table.h"
#include "support/fake_app.h"
#include "support/files.h"
#include "support/reply_catcher.h"

namespace sorn::shell::plugins {
namespace {

using namespace test;
namespace fs = std::filesystem;

// Builds the data argument as a JSON array of numbers; the loop takes unsigned char, so bytes
// above 127 become 128 to 255 instead of negative values.
nlohmann::json bytes_of(const std::string& text) {
  nlohmann::json bytes = nlohmann::json::array();
  for (unsigned char c : text) bytes.push_back(c);
  return bytes;
}

class FsPluginTest : public ::testing::Test {
 protected:
  // The body runs after every member below is initialized, so app, scope and resources exist when
  // they are managed. Registering them on app is what the plug-in reaches through window. Only
  // allowed and picked enter the scope; link-out leads outside it and link-in leads to a.txt.
  FsPluginTest() {
    ApplicationHandle handle(app);
    handle.manage(scope);
    handle.manage(resources);
    write_file(allowed / "a.txt", "in scope");
    fs::create_directories(allowed / "sub");
    write_file(picked, "picked");
    write_file(outside, "outside");
    fs::create_symlink(outside, allowed / "link-out");
    fs::create_symlink(allowed / "a.txt", allowed / "link-in");
    scope->allow_folder(allowed);
    scope->allow_file(picked);
  }

  // commands() must return true, meaning the plug-in took the command. The webview label can vary,
  // to stand in for another page; value_or(nullptr) turns a missing reply into null, which fails
  // any comparison.
  nlohmann::json call(const std::string& command, nlohmann::json args,
                      const std::string& webview = "main") {
    ReplyCatcher answer;
    EXPECT_TRUE(plugin->commands({"plugin:fs|" + command, std::move(args),
                                  CallerPage{"main", webview, false, std::nullopt}, window,
                                  answer.reply()}));
    return answer.wait().value_or(nullptr);
  }

  // The refusal names the path as the caller gave it, dots and all, not the resolved one.
  static nlohmann::json refused(const fs::path& path) {
    return err("access to `" + path.string() + "` is not allowed: it is outside the file-system scope");
  }

  TempDir dir;
  fs::path allowed = dir.path() / "allowed";
  fs::path picked = dir.path() / "picked.txt";
  fs::path outside = dir.path() / "outside.txt";
  std::shared_ptr<FakeAppCore> app = std::make_shared<FakeAppCore>();
  std::shared_ptr<FileScope> scope = std::make_shared<FileScope>();
  std::shared_ptr<ResourceTable> resources = std::make_shared<ResourceTable>();
  WindowHandle window{std::make_shared<RecordingWindow>("", "main", app)};
  Result<Plugin> plugin = fs_init();
};

TEST_F(FsPluginTest, EveryPathOutsideTheScopeIsRefusedByNameAndNothingIsTouched) {
  const fs::path escape = allowed / ".." / "outside.txt";
  const fs::path new_outside = dir.path() / "new";
  struct Case {
    const char* command;
    nlohmann::json args;
    fs::path named;
  };
  // named is the path the refusal must mention: for copy and rename, whichever side is out of
  // scope. A relative path and an empty path are refused. The path with an embedded NUL is refused
  // and named whole, so the text after the NUL cannot lead back into scope. The last rename fails
  // because only picked.txt is allowed, not the folder it sits in.
  const std::vector<Case> cases{
      {"read_file", {{"path", outside}}, outside},
      {"read_file", {{"path", escape}}, escape},
      {"read_file", {{"path", allowed / "link-out"}}, allowed / "link-out"},
      {"read_file", {{"path", "allowed/a.txt"}}, "allowed/a.txt"},
      {"read_file", {{"path", ""}}, ""},
      {"read_file", {{"path", outside.string() + std::string(1, '\0') + "/../allowed/a.txt"}},
       outside.string() + std::string(1, '\0') + "/../allowed/a.txt"},
      {"exists", {{"path", outside}}, outside},
      {"read_dir", {{"path", dir.path()}}, dir.path()},
      {"mkdir", {{"path", new_outside}}, new_outside},
      {"mkdir", {{"path", allowed / ".." / "new"}, {"options", {{"recursive", true}}}}, allowed / ".." / "new"},
      {"remove", {{"path", outside}}, outside},
      {"remove", {{"path", allowed / "link-out"}}, allowed / "link-out"},
      {"remove", {{"path", dir.path()}, {"options", {{"recursive", true}}}}, dir.path()},
      {"write_file", {{"path", outside}, {"data", bytes_of("x")}}, outside},
      {"write_file", {{"path", allowed / "link-out"}, {"data", bytes_of("x")}}, allowed / "link-out"},
      {"open", {{"path", outside}, {"options", {{"write", true}}}}, outside},
      {"copy_file", {{"fromPath", outside}, {"toPath", allowed / "copy"}}, outside},
      {"copy_file", {{"fromPath", allowed / "a.txt"}, {"toPath", new_outside}}, new_outside},
      {"rename", {{"oldPath", outside}, {"newPath", allowed / "moved"}}, outside},
      {"rename", {{"oldPath", allowed / "a.txt"}, {"newPath", new_outside}}, new_outside},
      {"rename", {{"oldPath", picked}, {"newPath", dir.path() / "picked2.txt"}}, dir.path() / "picked2.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(c.command, c.args), refused(c.named)) << c.command << " " << c.args.dump();
  }
  EXPECT_EQ(read_file(outside), "outside");
  EXPECT_EQ(read_file(allowed / "a.txt"), "in scope");
  EXPECT_FALSE(fs::exists(new_outside));
  EXPECT_FALSE(fs::exists(allowed / "copy"));
  EXPECT_FALSE(fs::exists(allowed / "moved"));
  // The refused remove left the link itself in place.
  EXPECT_TRUE(fs::is_symlink(allowed / "link-out"));
}

// A second app has an empty scope and a window of its own; the fixture's scope allows a.txt, yet
// the call is refused, so the scope is taken from the calling window's app.
TEST_F(FsPluginTest, NothingIsAllowedBeforeAnythingIsPicked) {
  auto empty_app = std::make_shared<FakeAppCore>();
  ApplicationHandle(empty_app).manage(std::make_shared<FileScope>());
  ReplyCatcher answer;
  plugin->commands({"plugin:fs|read_file", {{"path", (allowed / "a.txt").string()}}, CallerPage{},
                    WindowHandle(std::make_shared<RecordingWindow>("", "main", empty_app)),
                    answer.reply()});
  EXPECT_EQ(answer.wait(), refused(allowed / "a.txt"));
}

TEST_F(FsPluginTest, ReadsAndWritesBytesInsideTheScope) {
  EXPECT_EQ(call("read_file", {{"path", picked}}), ok(bytes_of("picked")));
  // The dots in sub/.. are resolved first, then link-in leads to a.txt inside the scope.
  EXPECT_EQ(call("read_file", {{"path", allowed / "sub" / ".." / "link-in"}}), ok(bytes_of("in scope")));

  nlohmann::json every_byte = nlohmann::json::array();
  // All 256 byte values must survive a write and a read.
  for (int b = 0; b < 256; ++b) every_byte.push_back(b);
  EXPECT_EQ(call("write_file", {{"path", allowed / "new.bin"}, {"data", every_byte}}), ok(nullptr));
  EXPECT_EQ(call("read_file", {{"path", allowed / "new.bin"}}), ok(every_byte));

  EXPECT_EQ(call("write_file", {{"path", picked}, {"data", bytes_of("!")}, {"options", {{"append", true}}}}),
            ok(nullptr));
  EXPECT_EQ(read_file(picked), "picked!");
  // With no options the write replaces "picked!" entirely, so truncating is the default.
  EXPECT_EQ(call("write_file", {{"path", picked}, {"data", bytes_of("new")}}), ok(nullptr));
  EXPECT_EQ(read_file(picked), "new");
  // create set to false on a missing file gives the system's error text, wrapped in the plug-in's
  // message.
  EXPECT_EQ(call("write_file",
                 {{"path", allowed / "absent"}, {"data", bytes_of("x")}, {"options", {{"create", false}}}}),
            err("failed to write `" + (allowed / "absent").string() + "`: No such file or directory (os error 2)"));
}

TEST_F(FsPluginTest, DataMustBeByteValues) {
  // Each value breaks the rule differently: a string, 256 and -1 out of range, a fraction, a digit
  // as text, and an object.
  for (const auto& data : {nlohmann::json("text"), nlohmann::json{256}, nlohmann::json{-1},
                           nlohmann::json{1.5}, nlohmann::json{"1"}, nlohmann::json::object()}) {
    EXPECT_EQ(call("write_file", {{"path", allowed / "x"}, {"data", data}}),
              err("invalid args `data` for command `write_file`: expected an array of byte values "
                  "(integers from 0 to 255)"))
        << data.dump();
  }
  // No rejected call created the file.
  EXPECT_FALSE(fs::exists(allowed / "x"));
}

TEST_F(FsPluginTest, ReadsAreBoundedAndOnlyOfRegularFiles) {
  const fs::path big = allowed / "big.bin";
  write_file(big, "");
  // resize_file makes the file one byte over the bound without writing its content; the message
  // names the bound.
  fs::resize_file(big, max_read_bytes + 1);
  EXPECT_EQ(call("read_file", {{"path", big}}),
            err("failed to read `" + big.string() + "`: larger than 16 MiB"));

  const fs::path fifo = allowed / "fifo";
  // The FIFO is inside the scope, so it is refused for its kind, not for where it is.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(call("read_file", {{"path", fifo}}), err("failed to read `" + fifo.string() + "`: not a regular file"));
  EXPECT_EQ(call("write_file", {{"path", fifo}, {"data", bytes_of("x")}}),
            err("failed to write `" + fifo.string() + "`: not a regular file"));
  EXPECT_EQ(call("read_file", {{"path", allowed / "sub"}}),
            err("failed to read `" + (allowed / "sub").string() + "`: not a regular file"));
}

TEST_F(FsPluginTest, FoldersEntriesAndNames) {
  EXPECT_EQ(call("exists", {{"path", allowed / "a.txt"}}), ok(true));
  EXPECT_EQ(call("exists", {{"path", allowed / "none"}}), ok(false));

  EXPECT_EQ(call("mkdir", {{"path", allowed / "made"}}), ok(nullptr));
  EXPECT_TRUE(fs::is_directory(allowed / "made"));
  // Without recursive, mkdir on an existing folder fails; with recursive, both missing levels are
  // made.
  EXPECT_EQ(call("mkdir", {{"path", allowed / "made"}}),
            err("failed to create the folder `" + (allowed / "made").string() + "`: it already exists"));
  EXPECT_EQ(call("mkdir", {{"path", allowed / "x" / "y"}, {"options", {{"recursive", true}}}}), ok(nullptr));
  EXPECT_TRUE(fs::is_directory(allowed / "x" / "y"));

  auto listed = call("read_dir", {{"path", allowed / "x"}});
  // Each entry gives its name and three kind flags; x holds only y.
  EXPECT_EQ(listed, ok(nlohmann::json::array(
                        {{{"name", "y"}, {"isDirectory", true}, {"isFile", false}, {"isSymlink", false}}})));

  EXPECT_EQ(call("copy_file", {{"fromPath", allowed / "a.txt"}, {"toPath", allowed / "x" / "copy.txt"}}),
            ok(nullptr));
  EXPECT_EQ(read_file(allowed / "x" / "copy.txt"), "in scope");
  EXPECT_EQ(call("rename", {{"oldPath", allowed / "x" / "copy.txt"}, {"newPath", allowed / "moved.txt"}}),
            ok(nullptr));
  EXPECT_EQ(read_file(allowed / "moved.txt"), "in scope");

  // A link is removed as a link; what it points to stays.
  EXPECT_EQ(call("remove", {{"path", allowed / "link-in"}}), ok(nullptr));
  // symlink_status looks at the link itself, since exists would follow it to a.txt.
  EXPECT_FALSE(fs::exists(fs::symlink_status(allowed / "link-in")));
  EXPECT_EQ(read_file(allowed / "a.txt"), "in scope");

  // A folder that is not empty is not removed without recursive; only the failure is checked, not
  // its text.
  EXPECT_EQ(call("remove", {{"path", allowed / "x"}}).contains("err"), true);
  EXPECT_EQ(call("remove", {{"path", allowed / "x"}, {"options", {{"recursive", true}}}}), ok(nullptr));
  EXPECT_FALSE(fs::exists(allowed / "x"));
  // Once the folder is gone, removing it again gives the not-found message.
  EXPECT_EQ(call("remove", {{"path", allowed / "x"}}),
            err("failed to remove `" + (allowed / "x").string() + "`: no such file or folder"));
}

// Allowing a file does not allow the folders above it. The refusal names its immediate parent,
// dir/new/deeper, and dir/new is absent afterwards, so no level was made before the refusal.
TEST_F(FsPluginTest, RecursiveMkdirCreatesNoFolderOutsideTheScope) {
  // The user saved to a file in folders that do not exist yet.
  scope->allow_file(dir.path() / "new" / "deeper" / "notes");
  EXPECT_EQ(call("mkdir", {{"path", dir.path() / "new" / "deeper" / "notes"}, {"options", {{"recursive", true}}}}),
            refused(dir.path() / "new" / "deeper"));
  EXPECT_FALSE(fs::exists(dir.path() / "new"));
}

TEST_F(FsPluginTest, OpenGivesTheCallingPageAnIdToWriteThrough) {
  auto opened = call("open", {{"path", allowed / "log.txt"}, {"options", {{"write", true}, {"create", true}}}});
  // The open replies with an unsigned resource id; the writes then reply with their byte counts, 4
  // and 3.
  ASSERT_TRUE(opened.contains("ok") && opened["ok"].is_number_unsigned()) << opened.dump();
  const auto rid = opened["ok"];
  EXPECT_EQ(call("write", {{"rid", rid}, {"data", bytes_of("one ")}}), ok(4));
  EXPECT_EQ(call("write", {{"rid", rid}, {"data", bytes_of("two")}}), ok(3));
  EXPECT_EQ(read_file(allowed / "log.txt"), "one two");

  // Another page cannot use it, and a closed id names nothing.
  EXPECT_EQ(call("write", {{"rid", rid}, {"data", bytes_of("x")}}, "other"),
            err("no open file has the resource id " + rid.dump()));
  // The id is closed under the label of the page that owns it, "main".
  ASSERT_TRUE(resources->close("main", rid.get<ResourceTable::Id>()));
  EXPECT_EQ(call("write", {{"rid", rid}, {"data", bytes_of("x")}}),
            err("no open file has the resource id " + rid.dump()));
  // Neither refused write changed the file.
  EXPECT_EQ(read_file(allowed / "log.txt"), "one two");

  // An id given as a string is an argument error, not an unknown id.
  EXPECT_EQ(call("write", {{"rid", "1"}, {"data", bytes_of("x")}}),
            err("invalid args `rid` for command `write`: expected a resource id"));
  // open with no options does not create, so a missing file fails.
  EXPECT_EQ(call("open", {{"path", allowed / "absent"}}),
            err("failed to open `" + (allowed / "absent").string() + "`: No such file or directory (os error 2)"));
}

TEST_F(FsPluginTest, OpenWithoutCreateOrTruncateKeepsTheFile) {
  auto opened = call("open", {{"path", allowed / "a.txt"}, {"options", {{"write", true}}}});
  ASSERT_TRUE(opened.contains("ok"));
  // Without truncate the write starts at offset 0: "IN" replaces "in" and the rest stays.
  EXPECT_EQ(call("write", {{"rid", opened["ok"]}, {"data", bytes_of("IN")}}), ok(2));
  EXPECT_EQ(read_file(allowed / "a.txt"), "IN scope");
  // Append alone opens for writing and adds "!" after the end.
  opened = call("open", {{"path", allowed / "a.txt"}, {"options", {{"append", true}}}});
  EXPECT_EQ(call("write", {{"rid", opened["ok"]}, {"data", bytes_of("!")}}), ok(1));
  EXPECT_EQ(read_file(allowed / "a.txt"), "IN scope!");
}

TEST_F(FsPluginTest, OtherCommandsAreLeftToTheShell) {
  ReplyCatcher answer;
  // A command this plug-in does not handle returns false, leaving it for the shell to handle.
  EXPECT_FALSE(plugin->commands({"plugin:fs|read_text_file", {{"path", picked}}, CallerPage{}, window,
                                 answer.reply()}));
}

}  // namespace
}  // namespace sorn::shell::plugins
