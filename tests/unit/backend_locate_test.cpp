/*
 * Checks, on small trees in a temporary folder, how the launcher finds its backend program, the
 * project root and parent folders, and how it readies the shipped runtime library. A backend
 * program counts only if its target holds more than 1024 bytes. Three places are searched in a
 * fixed order, and the first usable one wins. The project root is the nearest folder, going
 * upward, that holds an entry named src-host.
 */
#include "backend/locate.h"

#include <gtest/gtest.h>

#include "support/backend_fixtures.h"

namespace sorn::backend {
namespace {

using test::TempDir;
using test::write_file;

// The limit is strict: 1024 bytes fails and 1025 passes. Folders and missing paths never pass.
TEST(IsUsableBackendExe, NeedsMoreThan1024Bytes) {
  TempDir dir;
  write_file(dir.path() / "small", std::string(1024, 'x'));
  write_file(dir.path() / "large", std::string(1025, 'x'));
  fs::create_directories(dir.path() / "Sorn.exe");

  EXPECT_FALSE(is_usable_backend_exe(dir.path() / "small"));
  EXPECT_TRUE(is_usable_backend_exe(dir.path() / "large"));
  EXPECT_FALSE(is_usable_backend_exe(dir.path() / "Sorn.exe")) << "a folder";
  EXPECT_FALSE(is_usable_backend_exe(dir.path() / "missing"));
#ifndef _WIN32  // Windows links need a privilege
  // The link passes, so the size is taken from the link's target.
  fs::create_symlink(dir.path() / "large", dir.path() / "link");
  EXPECT_TRUE(is_usable_backend_exe(dir.path() / "link"));
#endif
}

// The order is the executable folder's resources/sorn-backend, then the executable folder itself,
// then the same resources path one folder up.
TEST(FindBackendExe, TriesTheThreePlacesInOrder) {
  TempDir dir;
  fs::path exe_dir = dir.path() / "install" / "bin";
  std::vector<fs::path> places{exe_dir / "resources" / "sorn-backend" / "Sorn.exe",
                               exe_dir / "Sorn.exe",
                               dir.path() / "install" / "resources" / "sorn-backend" / "Sorn.exe"};
  EXPECT_EQ(backend_exe_candidates(exe_dir), places);
  EXPECT_EQ(find_backend_exe(exe_dir), std::nullopt);

  // Filled from the last place to the first: each newly filled place wins.
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    write_file(*place, std::string(2000, 'x'));
    EXPECT_EQ(find_backend_exe(exe_dir), *place);
  }
}

// A too-small file in the first place is passed over for a usable one in the second. From "/" only
// two candidates exist, because the root has no parent.
TEST(FindBackendExe, SkipsTheUnusableAndHasNoPlaceAboveTheRoot) {
  TempDir dir;
  write_file(dir.path() / "resources" / "sorn-backend" / "Sorn.exe", "too small");
  write_file(dir.path() / "Sorn.exe", std::string(1025, 'x'));
  EXPECT_EQ(find_backend_exe(dir.path()), dir.path() / "Sorn.exe");
  EXPECT_EQ(backend_exe_candidates("/").size(), 2u);
}

// A file or a folder named src-host both count, and a closer one replaces a farther one.
TEST(FindProjectRoot, IsTheNearestFolderHoldingSrcHost) {
  TempDir dir;
  fs::path exe_dir = dir.path() / "checkout" / "build" / "bin";
  fs::create_directories(exe_dir);
  EXPECT_EQ(find_project_root(exe_dir), std::nullopt);

  write_file(dir.path() / "src-host", "");
  EXPECT_EQ(find_project_root(exe_dir), dir.path());

  fs::create_directories(dir.path() / "checkout" / "src-host");
  EXPECT_EQ(find_project_root(exe_dir), dir.path() / "checkout");

  write_file(exe_dir / "src-host", "");
  EXPECT_EQ(find_project_root(exe_dir), exe_dir);
}

TEST(ParentOf, StopsAtTheRoot) {
  EXPECT_EQ(parent_of("/a/b"), fs::path("/a"));
  EXPECT_EQ(parent_of("/a"), fs::path("/"));
  // Once the path is the root, there is no parent left to return.
  EXPECT_EQ(parent_of("/"), std::nullopt);
}

// The shipped copy is renamed to vcruntime140.dll only when that library is absent; when both
// exist, neither is touched.
TEST(PrepareRuntimeLibrary, RenamesOnlyTheShippedCopyWithoutTheLibrary) {
  struct Case {
    const char* name;
    bool shipped, library;
    std::string shipped_after, library_after;  // "" = absent
  };
  for (const Case& c : std::vector<Case>{
           {"only_shipped", true, false, "", "ship"},
           {"both", true, true, "ship", "lib"},
           {"only_library", false, true, "", "lib"},
           {"neither", false, false, "", ""},
       }) {
    TempDir dir;
    fs::path folder = dir.path() / "resources" / "sorn-backend";
    fs::create_directories(folder);
    if (c.shipped) write_file(folder / "vcruntime140.dll.ship", "ship");
    if (c.library) write_file(folder / "vcruntime140.dll", "lib");

    prepare_runtime_library(dir.path());

    auto content = [](const fs::path& path) {
      return fs::exists(path) ? test::read_file(path) : std::string();
    };
    EXPECT_EQ(content(folder / "vcruntime140.dll.ship"), c.shipped_after) << c.name;
    EXPECT_EQ(content(folder / "vcruntime140.dll"), c.library_after) << c.name;
  }
}

}  // namespace
}  // namespace sorn::backend
