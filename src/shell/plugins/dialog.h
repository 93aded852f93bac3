#pragma once
// The dialog plug-in: the system's file dialogs, for the program's own
// commands (the file-dialog builder) and for pages ("plugin:dialog|open",
// "plugin:dialog|save"). What the user picks through the page commands is
// added to the file-system scope for the rest of the run; what the builder
// picks for the program is not.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/application.h"
#include "shell/file_dialog.h"
#include "shell/plugin.h"

namespace sorn::shell::plugins {

// One dialog to show. Starts with the system's defaults: no title, no
// start folder, no file name, no filters, attached to no window.
class FileDialogBuilder {
 public:
  explicit FileDialogBuilder(ApplicationCore& app) : app_(app) {}

  // Filters are offered in the order they are added.
  FileDialogBuilder& add_filter(std::string name, std::vector<std::string> extensions);

  // Shows an open dialog for one existing file from the event loop and
  // returns at once; `picked` is called once with the file, or with nothing
  // when the user cancels. A dialog that cannot be shown drops `picked`
  // uncalled.
  void pick_file(std::function<void(std::optional<std::filesystem::path>)> picked);

 private:
  ApplicationCore& app_;
  FileDialogRequest request_;
};

// The plug-in's state, managed on the application at set-up.
class DialogPlugin {
 public:
  explicit DialogPlugin(ApplicationCore& app) : app_(app) {}
  FileDialogBuilder file() const { return FileDialogBuilder(app_); }

 private:
  ApplicationCore& app_;
};

// open {options: {title, defaultPath, filters: [{name, extensions}],
// multiple, directory}} answers the picked path (a list of them with
// `multiple`) or null; save {options: {title, defaultPath, filters}}
// answers the path or null.
Plugin dialog_init();

}  // namespace sorn::shell::plugins
