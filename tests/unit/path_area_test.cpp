/*
 * Tests path_area, which is built from an app identifier and a folder lookup function. Each
 * command reads JSON args and answers ok with a plain value or err with a message. Argument errors
 * name the key and the command. A command the area does not know answers null JSON, leaving it to
 * the shell.
 */
#include "shell/areas/path.h"

#include <gtest/gtest.h>

#include "support/area_call.h"

namespace sorn::shell::areas {
namespace {

using test::call_area;
using test::err;
using test::ok;

class PathAreaTest : public ::testing::Test {
 protected:
  // The user's folders of a stand-in system; runtime is not set there.
  static Result<std::filesystem::path> lookup(os::UserFolder folder) {
    switch (folder) {
      case os::UserFolder::Home: return std::filesystem::path("/home/reader");
      case os::UserFolder::Data: return std::filesystem::path("/home/reader/.local/share");
      case os::UserFolder::Config: return std::filesystem::path("/home/reader/.config");
      case os::UserFolder::Documents: return std::filesystem::path("/home/reader/Papers");
      default: return make_error("no such folder here");
    }
  }
  // The identifier is the folder name that app_data and app_config append below the data and
  // config folders.
  Plugin area = path_area("org.sorn.desktop", lookup);
};

TEST_F(PathAreaTest, CommandsAnswerPlainJson) {
  EXPECT_EQ(call_area(area, "basename", {{"path", "/a/story.epub"}}), ok("story.epub"));
  EXPECT_EQ(call_area(area, "basename", {{"path", "/a/story.epub"}, {"ext", ".epub"}}),
            ok("story"));
  // A null ext behaves as if ext were absent.
  EXPECT_EQ(call_area(area, "basename", {{"path", "/a/story.epub"}, {"ext", nullptr}}),
            ok("story.epub"));
  EXPECT_EQ(call_area(area, "dirname", {{"path", "/a/story.epub"}}), ok("/a"));
  // extname answers the extension without its dot.
  EXPECT_EQ(call_area(area, "extname", {{"path", "/a/story.epub"}}), ok("epub"));
  EXPECT_EQ(call_area(area, "is_absolute", {{"path", "a"}}), ok(false));
  EXPECT_EQ(call_area(area, "normalize", {{"path", "/a/./b/.."}}), ok("/a"));
  EXPECT_EQ(call_area(area, "join", {{"paths", {"/a", "b"}}}), ok("/a/b"));
  // resolve starts over at /b, the last absolute part, and then appends c.
  EXPECT_EQ(call_area(area, "resolve", {{"paths", {"a", "/b", "c"}}}), ok("/b/c"));
}

TEST_F(PathAreaTest, ArgumentErrorsNameTheKeyAndTheCommand) {
  struct Case {
    const char* command;
    nlohmann::json args;
    const char* error;
  } cases[] = {
      {"basename", nlohmann::json::object(),
       "invalid args `path` for command `basename`: missing required key path"},
      {"basename", {{"path", ""}},
       "invalid args `path` for command `basename`: expected a non-empty string"},
      {"basename", {{"path", "/a"}, {"ext", 1}},
       "invalid args `ext` for command `basename`: expected a string or null"},
      {"dirname", {{"path", 3}}, "invalid args `path` for command `dirname`: expected a string"},
      {"is_absolute", {{"path", nullptr}},
       "invalid args `path` for command `is_absolute`: expected a string"},
      {"join", {{"paths", "/a"}},
       "invalid args `paths` for command `join`: expected an array of strings"},
      {"join", {{"paths", {"/a", 1}}},
       "invalid args `paths` for command `join`: expected an array of strings"},
      {"resolve", {{"paths", nlohmann::json::array()}},
       "invalid args `paths` for command `resolve`: expected a non-empty array of strings"},
      {"resolve", {{"paths", {"a"}}},
       "none of the paths is absolute, and a page has no working folder to resolve a relative "
       "path against"},
      {"resolve_directory", nlohmann::json::object(),
       "invalid args `directory` for command `resolve_directory`: missing required key directory"},
      {"resolve_directory", {{"directory", "home"}, {"path", false}},
       "invalid args `path` for command `resolve_directory`: expected a string or null"},
  };
  // An empty path is refused for basename. resolve with only relative parts fails, and not because
  // of its arguments: a page has no working folder to resolve them against.
  for (const auto& c : cases) {
    EXPECT_EQ(call_area(area, c.command, c.args), err(c.error)) << c.command << c.args.dump();
  }
}

TEST_F(PathAreaTest, ResolveDirectoryNamesTheUserFoldersAndTheAppFoldersBelowThem) {
  struct Case {
    nlohmann::json args;
    nlohmann::json answer;
  } cases[] = {
      {{{"directory", "home"}}, ok("/home/reader")},
      {{{"directory", "documents"}, {"path", "notes/../a.txt"}}, ok("/home/reader/Papers/a.txt")},
      {{{"directory", "app_data"}}, ok("/home/reader/.local/share/org.sorn.desktop")},
      {{{"directory", "app_config"}, {"path", "settings.json"}},
       ok("/home/reader/.config/org.sorn.desktop/settings.json")},
      {{{"directory", "data"}, {"path", nullptr}}, ok("/home/reader/.local/share")},
      {{{"directory", "runtime"}}, err("no such folder here")},
      {{{"directory", "Home"}},
       err("unknown directory `Home`: expected one of " + directory_names())},
  };
  // A relative path is normalised below the folder, so notes/../a.txt becomes a.txt. Directory
  // names match exactly, so Home is unknown.
  for (const auto& c : cases) {
    EXPECT_EQ(call_area(area, "resolve_directory", c.args), c.answer) << c.args.dump();
  }
}

TEST_F(PathAreaTest, OtherCommandsAreLeftToTheShell) {
  // A hyphenated name and an unknown name are both left unhandled and answer null.
  EXPECT_EQ(call_area(area, "resolve-directory", {{"directory", "home"}}), nullptr);
  EXPECT_EQ(call_area(area, "temp_dir"), nullptr);
}

}  // namespace
}  // namespace sorn::shell::areas
