/*
 * Tests how user folders are found: the parsing of single user-dirs entries, and on non-Windows
 * systems the lookup of base and named folders. The first test runs user_dirs_entry over a table
 * of texts with a fixed home path. From the table, a key yields a path only for a quoted value
 * that is absolute or begins with "$HOME" followed by a slash or the closing quote. Escaped quotes
 * inside the value are unescaped, and a later line for the same key wins. The fixture points HOME
 * at a fresh temporary directory and unsets the XDG base variables, keeping each variable's
 * earlier value so TearDown can restore it. The fixture tests then call user_folder against that
 * environment and against user-dirs.dirs files they write.
 */
#include "os/user_folders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace sorn::os {
namespace {

// Each case gives the file text, the key looked up and the expected path, or nullopt when nothing
// is named; "$HOME" expands to the home argument, not the environment.
TEST(UserDirsEntryTest, ReadsTheFormsThatTheUserDirsFileHolds) {
  const fs::path home = "/home/reader";
  struct Case {
    const char* text;
    const char* key;
    std::optional<fs::path> found;
  } cases[] = {
      {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "XDG_DESKTOP_DIR", "/home/reader/Desktop"},
      {"# comment\n  XDG_MUSIC_DIR = \"/srv/music\"\n", "XDG_MUSIC_DIR", "/srv/music"},
      {"XDG_VIDEOS_DIR=\"$HOME\"", "XDG_VIDEOS_DIR", "/home/reader"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Papers\\\"\"\n", "XDG_DOCUMENTS_DIR",
       "/home/reader/My \"Papers\""},
      {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"\n", "XDG_DOWNLOAD_DIR",
       "/home/reader/b"},
      // Forms of another kind name nothing.
      {"XDG_DESKTOP_DIR=\"Desktop\"\n", "XDG_DESKTOP_DIR", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOMEWORK/x\"\n", "XDG_DESKTOP_DIR", std::nullopt},
      {"XDG_DESKTOP_DIR=$HOME/Desktop\n", "XDG_DESKTOP_DIR", std::nullopt},
      {"XDG_DESKTOP_DIR=\"$HOME/Desk\n", "XDG_DESKTOP_DIR", std::nullopt},
      {"#XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "XDG_DESKTOP_DIR", std::nullopt},
      {"XDG_DESKTOP_DIRS=\"$HOME/Desktop\"\n", "XDG_DESKTOP_DIR", std::nullopt},
      {"", "XDG_DESKTOP_DIR", std::nullopt},
  };
  // Streaming c.text after the check prints the input of any failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(user_dirs_entry(c.text, c.key, home), c.found) << c.text;
  }
}

#ifndef _WIN32  // Windows has the shell's known folders instead
// Sets environment variables for one test and puts the old values back.
class UserFoldersTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place inside the buffer, so pattern ends up holding the created
  // directory's name; if creation fails, ASSERT_NE returns from SetUp before HOME is touched.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "sorn-folders-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    set("HOME", home_.string());
    // With these unset, every base folder falls back below the temporary home unless a test sets
    // one itself.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_RUNTIME_DIR"}) {
      set(name, std::nullopt);
    }
  }
  // Restores each variable to its value from before its first set call, unsetting those that were
  // absent, then deletes the temporary home and everything the tests wrote there.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    fs::remove_all(home_);
  }
  // Only the first set of a name records the old value, so a variable set twice in one test still
  // gets back its value from before the test; a nullopt value unsets the variable.
  void set(const std::string& name, std::optional<std::string> value) {
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  // The ofstream is a temporary, so it flushes and closes at the end of the statement, before the
  // test reads the file.
  void write_user_dirs(const fs::path& config, const std::string& text) {
    fs::create_directories(config);
    std::ofstream(config / "user-dirs.dirs") << text;
  }

  fs::path home_;
  // Maps a variable name to its value before the test; nullopt means it was unset.
  std::map<std::string, std::optional<std::string>> saved_;
};

// With the variables unset, Home, Config, Data and Cache fall back below HOME, while Runtime has
// no fallback and fails with an error naming XDG_RUNTIME_DIR; a relative XDG_DATA_HOME is ignored
// and Data keeps its fallback.
TEST_F(UserFoldersTest, BaseFoldersFollowTheXdgSettingsAndFallBackBelowHome) {
  EXPECT_EQ(*user_folder(UserFolder::Home), home_);
  EXPECT_EQ(*user_folder(UserFolder::Config), home_ / ".config");
  EXPECT_EQ(*user_folder(UserFolder::Data), home_ / ".local/share");
  EXPECT_EQ(*user_folder(UserFolder::Cache), home_ / ".cache");
  auto runtime = user_folder(UserFolder::Runtime);
  ASSERT_FALSE(runtime);
  EXPECT_EQ(runtime.error(), "no runtime folder is set for this user: XDG_RUNTIME_DIR is not set");

  set("XDG_CONFIG_HOME", "/etc/reader-config");
  set("XDG_DATA_HOME", "relative/is/ignored");
  set("XDG_RUNTIME_DIR", "/run/user/1000");
  EXPECT_EQ(*user_folder(UserFolder::Config), "/etc/reader-config");
  EXPECT_EQ(*user_folder(UserFolder::Data), home_ / ".local/share");
  EXPECT_EQ(*user_folder(UserFolder::Runtime), "/run/user/1000");
}

// "$HOME" in the file expands to the HOME set by the fixture, so Papers lands in the temporary
// home; Music is missing from the file and fails instead of falling back.
TEST_F(UserFoldersTest, UserDirsComeFromTheFileInTheConfigFolder) {
  const fs::path config = home_ / "settings";
  set("XDG_CONFIG_HOME", config.string());
  write_user_dirs(config, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\nXDG_DESKTOP_DIR=\"/srv/desk\"\n");
  EXPECT_EQ(*user_folder(UserFolder::Documents), home_ / "Papers");
  EXPECT_EQ(*user_folder(UserFolder::Desktop), "/srv/desk");
  auto music = user_folder(UserFolder::Music);
  ASSERT_FALSE(music);
  EXPECT_EQ(music.error(), "no music folder is set for this user");
}

// No user-dirs.dirs exists under the default config folder here, so Desktop falls back to
// HOME/Desktop while Pictures reports an error.
TEST_F(UserFoldersTest, WithoutTheFileOnlyTheDesktopHasAFolder) {
  EXPECT_EQ(*user_folder(UserFolder::Desktop), home_ / "Desktop");
  auto pictures = user_folder(UserFolder::Pictures);
  ASSERT_FALSE(pictures);
  EXPECT_EQ(pictures.error(), "no pictures folder is set for this user");
}

#endif

}  // namespace
}  // namespace sorn::os
