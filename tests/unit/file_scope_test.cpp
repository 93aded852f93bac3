/*
 * Checks that a FileScope allows nothing until something is added, and then allows a path only
 * when, with dots and links resolved, it is the picked file or lies inside the picked folder, even
 * if it does not exist yet. A relative path, the root above both, and the sibling library-other,
 * whose name only starts with the folder's name, are all refused.
 */
#include "shell/file_scope.h"

#include <gtest/gtest.h>

#include "support/files.h"

namespace sorn::shell {
namespace {

namespace fs = std::filesystem;

TEST(FileScope, AllowsOnlyWhatWasPickedWithLinksAndDotsResolved) {
  test::TempDir root;
  const fs::path picked = root.path() / "picked.txt";
  const fs::path folder = root.path() / "library";
  const fs::path outside = root.path() / "secret.txt";
  test::write_file(picked, "p");
  test::write_file(folder / "books" / "a.epub", "a");
  test::write_file(outside, "s");
  // link-out sits inside the folder but leads outside it, and link-in sits outside but leads
  // inside, so these cases turn on where a link leads, not where it sits.
  fs::create_symlink(outside, folder / "link-out");
  fs::create_symlink(folder, root.path() / "link-in");

  FileScope scope;
  EXPECT_FALSE(scope.allows(picked)) << "the scope starts empty";
  scope.allow_file(picked);
  scope.allow_folder(folder);

  struct Case {
    fs::path path;
    bool allowed;
  } cases[] = {
      {picked, true},
      {root.path() / "." / "picked.txt", true},
      {folder, true},
      {folder / "books" / "a.epub", true},
      {folder / "not-yet-there.txt", true},
      {root.path() / "link-in" / "books" / "a.epub", true},
      {outside, false},
      {folder / ".." / "secret.txt", false},
      {folder / "link-out", false},
      {root.path() / "library-other" / "x", false},
      {root.path(), false},
      {"picked.txt", false},
      {"/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope.allows(c.path), c.allowed) << c.path;
}

}  // namespace
}  // namespace sorn::shell
