#pragma once
// The shell's path commands, "plugin:path|...", on POSIX path texts:
// basename {path, ext?}, dirname {path}, extname {path}, is_absolute {path},
// normalize {path}, join {paths}, resolve {paths}, and resolve_directory
// {directory, path?}, which names the user's folders and the application's
// own folders below them.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "os/user_folders.h"
#include "shell/plugin.h"

namespace sorn::shell::areas {

// The user folder of a directory name, or nothing for an unknown name.
struct DirectoryName {
  os::UserFolder folder;
  bool below_identifier;  // the application's own folder inside it
};
std::optional<DirectoryName> directory_named(std::string_view name);
// The names directory_named knows, separated by ", ", for error texts.
std::string directory_names();

using UserFolderLookup = std::function<Result<std::filesystem::path>(os::UserFolder)>;

// `identifier` names the application's own folders; `lookup` finds the
// user's folders (the operating system's by default).
Plugin path_area(std::string identifier, UserFolderLookup lookup = os::user_folder);

}  // namespace sorn::shell::areas
