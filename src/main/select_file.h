#pragma once
// The `select_file` page command: the user picks one existing file in the
// system's open-file dialog, offered the page's file-type filters.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "result.h"
#include "shell/application.h"
#include "shell/command.h"

namespace sorn {

// One filter as a page gives it: ["Documents", ["pdf", "epub"]].
struct FileTypeFilter {
  std::string name;
  std::vector<std::string> extensions;
};

// The `filters` argument: missing or null gives none; anything but a list of
// [text, [texts]] pairs fails with the shell's argument error.
Result<std::optional<std::vector<FileTypeFilter>>> decode_filters(const nlohmann::json& args);

// Shows the dialog through the dialog plug-in and waits, without a time
// limit, for the user: the chosen path, nothing on a cancel, or "File dialog
// error: receiving on a closed channel" when the dialog went without an
// answer. Blocks the calling thread, which must not be the main loop's.
Result<std::optional<std::string>> select_file(const shell::ApplicationHandle& app,
                                               const std::optional<std::vector<FileTypeFilter>>& filters);

// The whole command, as a task of the task pool: decodes, picks, replies.
void select_file_task(shell::CommandRequest request, shell::ApplicationHandle app);

}  // namespace sorn
