/*
 * Tests the POSIX-style path functions with plain strings and no files involved. It covers the
 * names of a path, suffix removal, normalisation, join, resolve and is_absolute.
 */
#include "shell/areas/posix_path.h"

#include <gtest/gtest.h>

namespace sorn::shell::areas::posix_path {
namespace {

TEST(PosixPathTest, NamesOfAPath) {
  struct Case {
    const char* path;
    const char* base;
    const char* dir;
    const char* ext;
  } cases[] = {
      {"/home/reader/book.epub", "book.epub", "/home/reader", "epub"},
      {"/home/reader/", "reader", "/home", ""},
      {"/home//reader//", "reader", "/home", ""},
      {"/book.tar.gz", "book.tar.gz", "/", "gz"},
      {"book", "book", ".", ""},
      {"a/b", "b", "a", ""},
      {"/", "/", "/", ""},
      {"///", "/", "/", ""},
      {".profile", ".profile", ".", ""},
      {"/notes/.profile.bak", ".profile.bak", "/notes", "bak"},
      {"name.", "name.", ".", ""},
      {"..", "..", ".", ""},
      {"/a/..", "..", "/a", ""},
  };
  // Trailing slashes are dropped before names are taken, and a root of any number of slashes stays
  // /. A name with no folder has dirname ".", and a leading or trailing dot gives no extension.
  for (const auto& c : cases) {
    EXPECT_EQ(basename(c.path), c.base) << c.path;
    EXPECT_EQ(dirname(c.path), c.dir) << c.path;
    EXPECT_EQ(extname(c.path), c.ext) << c.path;
  }
}

// The suffix is removed only when it is shorter than the whole name.
TEST(PosixPathTest, BasenameTakesOffASuffixThatIsNotTheWholeName) {
  EXPECT_EQ(basename("/books/story.epub", ".epub"), "story");
  EXPECT_EQ(basename("/books/story.epub/", ".epub"), "story");
  EXPECT_EQ(basename("/books/.epub", ".epub"), ".epub");
  EXPECT_EQ(basename("/books/story.pdf", ".epub"), "story.pdf");
}

TEST(PosixPathTest, NormalizeWorksOnTheLettersAlone) {
  struct Case {
    const char* path;
    const char* normal;
  } cases[] = {
      {"/a/b/../c/./d", "/a/c/d"}, {"a//b///c/", "a/b/c"}, {"/..", "/"},
      {"/../../etc", "/etc"},      {"a/..", "."},          {"a/../..", ".."},
      {"../a/../..", "../.."},     {"./", "."},            {"//", "/"},
      {"/a/b/..", "/a"},           {".", "."},             {"a/./b/.", "a/b"},
  };
  // Above the root, .. is dropped, but a relative path keeps it. A path that reduces to nothing
  // becomes ".".
  for (const auto& c : cases) EXPECT_EQ(normalize(c.path), c.normal) << c.path;
}

TEST(PosixPathTest, JoinAppendsEveryPartWhileResolveStartsAfreshAtAnAbsoluteOne) {
  // join treats /b as one more part and skips empty parts. A join of only an empty part gives ".".
  EXPECT_EQ(join({"/a", "b/", "../c"}), "/a/c");
  EXPECT_EQ(join({"/a", "/b"}), "/a/b");
  EXPECT_EQ(join({"a", "", "b"}), "a/b");
  EXPECT_EQ(join({""}), ".");

  // resolve keeps only what follows the last absolute part, then normalises it.
  EXPECT_EQ(*resolve({"/a", "/b", "c"}), "/b/c");
  EXPECT_EQ(*resolve({"x", "/books", "../notes", "n.txt"}), "/notes/n.txt");
  auto relative = resolve({"a", "b"});
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(),
            "none of the paths is absolute, and a page has no working folder to resolve a "
            "relative path against");
}

TEST(PosixPathTest, IsAbsolute) {
  // Only a leading slash counts, and ~ is not expanded.
  EXPECT_TRUE(is_absolute("/"));
  EXPECT_TRUE(is_absolute("/a/../b"));
  EXPECT_FALSE(is_absolute("a/b"));
  EXPECT_FALSE(is_absolute("./a"));
  EXPECT_FALSE(is_absolute("~/a"));
}

}  // namespace
}  // namespace sorn::shell::areas::posix_path
