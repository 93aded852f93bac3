#pragma once
// What a page's file dialog asks of the platform, and how it answers.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace sorn::shell {

// A file-type filter: its name and its extensions, passed on as given (no
// dot, no wildcard, no case change).
struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;

  friend bool operator==(const FileFilter&, const FileFilter&) = default;
};

struct FileDialogRequest {
  enum class Kind { Open, Save };
  Kind kind = Kind::Open;
  // Open only: folders instead of files, and more than one.
  bool directory = false;
  bool multiple = false;
  // Each left to the system when absent.
  std::optional<std::string> title;
  std::optional<std::filesystem::path> default_path;
  // In the order the dialog offers them.
  std::vector<FileFilter> filters;

  friend bool operator==(const FileDialogRequest&, const FileDialogRequest&) = default;
};

// Called once with the picked paths, or with nothing when the user
// cancelled or closed the dialog. A dialog that cannot be shown drops it
// uncalled.
using FileDialogAnswer =
    std::function<void(std::optional<std::vector<std::filesystem::path>> picked)>;

}  // namespace sorn::shell
