#pragma once
// The user's folders as the desktop names them: the base folders of the XDG
// Base Directory settings and the folders of the XDG user-dirs file. On
// Windows they are the shell's known folders: the profile for the home
// folder, the roaming application data for config and data, the local one
// for the cache, and no runtime folder.

#include <filesystem>
#include <optional>
#include <string_view>

#include "result.h"

namespace sorn::os {

namespace fs = std::filesystem;

enum class UserFolder {
  Home,
  Config,   // XDG_CONFIG_HOME, else ~/.config
  Data,     // XDG_DATA_HOME, else ~/.local/share
  Cache,    // XDG_CACHE_HOME, else ~/.cache
  Runtime,  // XDG_RUNTIME_DIR; no fallback
  Temp,     // the user's temporary folder, as temp_dir() answers it
  // From the user-dirs file in the config folder; only the desktop falls
  // back to ~/Desktop when the file does not name it.
  Desktop,
  Documents,
  Downloads,
  Music,
  Pictures,
  Public,
  Templates,
  Videos,
};

// The folder's absolute path, whether or not it exists yet; fails with a
// text naming what is not set.
Result<fs::path> user_folder(UserFolder folder);

// The value of `key` (say "XDG_DESKTOP_DIR") in the text of a user-dirs
// file: a line KEY="$HOME/..." or KEY="/...", with backslash escapes inside
// the quotes. Nothing when the key is absent or its value is of another form.
std::optional<fs::path> user_dirs_entry(std::string_view file_text, std::string_view key,
                                        const fs::path& home);

}  // namespace sorn::os
