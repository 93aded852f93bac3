/*
 * Resolves the user's folders on POSIX from the environment, the password database and the XDG
 * user-dirs file. user_folder picks the source by kind: base folders take an absolute XDG setting
 * or fall back below the home folder, while named folders such as documents are read from
 * user-dirs.dirs in the config folder. home_folder prefers HOME and only then asks getpwuid_r
 * about the effective user.
 */
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "os/files.h"
#include "os/paths.h"
#include "os/user_folders.h"

namespace sorn::os {
namespace {

// The XDG settings count only when they hold an absolute path.
std::optional<fs::path> absolute_setting(const char* name) {
  const char* value = std::getenv(name);
  // Unset, empty or relative values are ignored, so the caller's fallback applies.
  if (value == nullptr || value[0] != '/') return std::nullopt;
  return fs::path(value);
}

Result<fs::path> home_folder() {
  if (auto home = absolute_setting("HOME")) return *home;
  struct passwd entry;
  struct passwd* found = nullptr;
  // If getpwuid_r fails, for example when this buffer is too small, the error below is returned.
  std::vector<char> buffer(16 * 1024);
  // getpwuid_r answers 0 with found null when the user has no entry, so both are checked.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return fs::path(found->pw_dir);
  }
  return make_error("the home folder is not known: HOME is not set");
}

Result<fs::path> base_folder(const char* setting, const char* below_home) {
  if (auto set = absolute_setting(setting)) return *set;
  auto home = home_folder();
  // The home folder's error is passed up unchanged.
  if (!home) return home;
  // With XDG_CONFIG_HOME unset and HOME=/home/a, Config gives /home/a/.config.
  return *home / below_home;
}

struct UserDir {
  const char* key;
  const char* name;
};

UserDir user_dir_of(UserFolder folder) {
  switch (folder) {
    case UserFolder::Desktop: return {"XDG_DESKTOP_DIR", "desktop"};
    case UserFolder::Documents: return {"XDG_DOCUMENTS_DIR", "documents"};
    case UserFolder::Downloads: return {"XDG_DOWNLOAD_DIR", "downloads"};
    case UserFolder::Music: return {"XDG_MUSIC_DIR", "music"};
    case UserFolder::Pictures: return {"XDG_PICTURES_DIR", "pictures"};
    case UserFolder::Public: return {"XDG_PUBLICSHARE_DIR", "public"};
    case UserFolder::Templates: return {"XDG_TEMPLATES_DIR", "templates"};
    // Videos, and any value not listed, maps to the videos entry.
    default: return {"XDG_VIDEOS_DIR", "videos"};
  }
}

// The file is small; anything past this is not a user-dirs file.
constexpr std::uint64_t max_user_dirs_bytes = 64 * 1024;

Result<fs::path> user_dirs_folder(UserFolder folder) {
  auto home = home_folder();
  // The home folder is needed even for absolute entries, since $HOME values in the file expand
  // against it.
  if (!home) return home;
  auto config = base_folder("XDG_CONFIG_HOME", ".config");
  if (!config) return config;
  UserDir dir = user_dir_of(folder);
  // A missing or unreadable file names no folder.
  if (auto text = read_own_regular_file(*config / "user-dirs.dirs", max_user_dirs_bytes)) {
    if (auto path = user_dirs_entry(*text, dir.key, *home)) return *path;
  }
  // For the desktop, a missing entry falls back to ~/Desktop rather than failing.
  if (folder == UserFolder::Desktop) return *home / "Desktop";
  return make_error(std::string("no ") + dir.name + " folder is set for this user");
}

}  // namespace

Result<fs::path> user_folder(UserFolder folder) {
  switch (folder) {
    case UserFolder::Home: return home_folder();
    case UserFolder::Config: return base_folder("XDG_CONFIG_HOME", ".config");
    case UserFolder::Data: return base_folder("XDG_DATA_HOME", ".local/share");
    case UserFolder::Cache: return base_folder("XDG_CACHE_HOME", ".cache");
    case UserFolder::Runtime:
      if (auto runtime = absolute_setting("XDG_RUNTIME_DIR")) return *runtime;
      return make_error("no runtime folder is set for this user: XDG_RUNTIME_DIR is not set");
    // The temporary folder comes from temp_dir's environment checks.
    case UserFolder::Temp: return temp_dir();
    default: return user_dirs_folder(folder);
  }
}

}  // namespace sorn::os
