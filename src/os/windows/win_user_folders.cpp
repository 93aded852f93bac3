// The user's folders on Windows: the shell's known folders, and the
// temporary folder as temp_dir() answers it. Windows has no runtime folder.

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "os/error.h"
#include "os/paths.h"
#include "os/user_folders.h"

namespace sorn::os {
namespace {

struct KnownFolder {
  const KNOWNFOLDERID* id;
  const char* name;  // for error texts
};

KnownFolder known_folder_of(UserFolder folder) {
  switch (folder) {
    case UserFolder::Home: return {&FOLDERID_Profile, "home"};
    // Settings and data both roam with the user; a cache stays on the machine.
    case UserFolder::Config: return {&FOLDERID_RoamingAppData, "config"};
    case UserFolder::Data: return {&FOLDERID_RoamingAppData, "data"};
    case UserFolder::Cache: return {&FOLDERID_LocalAppData, "cache"};
    case UserFolder::Desktop: return {&FOLDERID_Desktop, "desktop"};
    case UserFolder::Documents: return {&FOLDERID_Documents, "documents"};
    case UserFolder::Downloads: return {&FOLDERID_Downloads, "downloads"};
    case UserFolder::Music: return {&FOLDERID_Music, "music"};
    case UserFolder::Pictures: return {&FOLDERID_Pictures, "pictures"};
    case UserFolder::Public: return {&FOLDERID_Public, "public"};
    case UserFolder::Templates: return {&FOLDERID_Templates, "templates"};
    default: return {&FOLDERID_Videos, "videos"};
  }
}

// The system's text for a failed shell call: a Windows error code where the
// result carries one.
std::string result_text(HRESULT result) {
  if (HRESULT_FACILITY(result) == FACILITY_WIN32) return error_text(HRESULT_CODE(result));
  return error_text(static_cast<int>(result));
}

Result<fs::path> known_folder_path(const KnownFolder& folder) {
  PWSTR path = nullptr;
  // KF_FLAG_DONT_VERIFY: the path is answered whether or not the folder
  // exists yet.
  HRESULT result = ::SHGetKnownFolderPath(*folder.id, KF_FLAG_DONT_VERIFY, nullptr, &path);
  // The buffer is the caller's to free, even when the call fails.
  std::unique_ptr<wchar_t, decltype(&::CoTaskMemFree)> held(path, ::CoTaskMemFree);
  if (FAILED(result)) {
    return make_error(std::string("no ") + folder.name +
                      " folder is set for this user: " + result_text(result));
  }
  return fs::path(path);
}

}  // namespace

Result<fs::path> user_folder(UserFolder folder) {
  switch (folder) {
    case UserFolder::Runtime:
      return make_error("no runtime folder is set for this user: Windows has none");
    case UserFolder::Temp: return temp_dir();
    default: return known_folder_path(known_folder_of(folder));
  }
}

}  // namespace sorn::os
