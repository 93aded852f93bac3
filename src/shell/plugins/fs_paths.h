#pragma once
// The file-system plug-in's one gate for paths: every path a page names is
// checked against the file scope before anything touches it.

#include <filesystem>
#include <string>
#include <string_view>

#include "result.h"
#include "shell/file_scope.h"

namespace sorn::shell::plugins {

// The entry that `text` names, with the links and dots of its folders
// resolved but its last component kept (so that removing or renaming a
// link acts on the link itself). Refused, with a text that names the path,
// unless it is absolute and the scope allows it; the scope follows a final
// link, so a link leads nowhere outside it.
Result<std::filesystem::path> entry_in_scope(const FileScope* scope, std::string_view text);

// The file whose content an entry names: a final link followed.
std::filesystem::path content_of(const std::filesystem::path& entry);

// "access to `<path>` is not allowed: it is outside the file-system scope".
std::string outside_scope(std::string_view text);

}  // namespace sorn::shell::plugins
