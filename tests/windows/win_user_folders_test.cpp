// The user's folders on Windows, checked against what Windows tells every
// program through the environment: the profile and the application data
// folders.

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "os/paths.h"
#include "os/user_folders.h"

namespace sorn::os {
namespace {

fs::path environment_path(const wchar_t* name) {
  wchar_t buffer[32768];
  DWORD length = ::GetEnvironmentVariableW(name, buffer, 32768);
  return length > 0 && length < 32768 ? fs::path(std::wstring(buffer, length)) : fs::path();
}

// Whether `path` lies below `folder`, by whole components and in any
// letter case, as Windows compares names.
bool below(const fs::path& path, const fs::path& folder) {
  std::wstring inside = path.lexically_normal().native();
  std::wstring outer = folder.lexically_normal().native() + L"\\";
  return inside.size() > outer.size() &&
         ::CompareStringOrdinal(inside.c_str(), static_cast<int>(outer.size()), outer.c_str(),
                                static_cast<int>(outer.size()), TRUE) == CSTR_EQUAL;
}

TEST(WindowsUserFolders, BaseFoldersAreTheProfileAndTheApplicationDataFolders) {
  const fs::path profile = environment_path(L"USERPROFILE");
  const fs::path roaming = environment_path(L"APPDATA");
  const fs::path local = environment_path(L"LOCALAPPDATA");
  ASSERT_FALSE(profile.empty() || roaming.empty() || local.empty());
  struct Case {
    UserFolder folder;
    fs::path expected;
  } cases[] = {
      {UserFolder::Home, profile},   {UserFolder::Config, roaming}, {UserFolder::Data, roaming},
      {UserFolder::Cache, local},    {UserFolder::Temp, temp_dir()},
  };
  for (const auto& c : cases) {
    auto path = user_folder(c.folder);
    ASSERT_TRUE(path) << static_cast<int>(c.folder) << ": " << path.error();
    EXPECT_EQ(::CompareStringOrdinal(path->c_str(), -1, c.expected.c_str(), -1, TRUE), CSTR_EQUAL)
        << path_text(*path) << " is not " << path_text(c.expected);
  }
  auto runtime = user_folder(UserFolder::Runtime);
  ASSERT_FALSE(runtime);
  EXPECT_EQ(runtime.error(), "no runtime folder is set for this user: Windows has none");
}

TEST(WindowsUserFolders, EachNamedFolderIsAFolderOfItsOwn) {
  const fs::path profile = environment_path(L"USERPROFILE");
  const fs::path roaming = environment_path(L"APPDATA");
  struct Case {
    UserFolder folder;
    fs::path below;  // the folder that holds it on a fresh system
  } cases[] = {
      {UserFolder::Desktop, profile},  {UserFolder::Documents, profile},
      {UserFolder::Downloads, profile}, {UserFolder::Music, profile},
      {UserFolder::Pictures, profile}, {UserFolder::Videos, profile},
      {UserFolder::Templates, roaming},
  };
  std::set<std::wstring> seen;
  for (const auto& c : cases) {
    auto path = user_folder(c.folder);
    ASSERT_TRUE(path) << static_cast<int>(c.folder) << ": " << path.error();
    EXPECT_TRUE(below(*path, c.below)) << path_text(*path) << " is not below " << path_text(c.below);
    EXPECT_TRUE(seen.insert(path->native()).second) << path_text(*path) << " answered twice";
  }
  // The public folder is shared by all users, outside every profile.
  auto shared = user_folder(UserFolder::Public);
  ASSERT_TRUE(shared) << shared.error();
  EXPECT_TRUE(shared->is_absolute()) << path_text(*shared);
  EXPECT_FALSE(below(*shared, profile)) << path_text(*shared);
}

}  // namespace
}  // namespace sorn::os
