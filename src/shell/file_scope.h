#pragma once
// The paths that the file-system commands may touch. Empty at start; the
// files and folders that the user picks in a dialog are added for the rest
// of the run. Any thread.

#include <filesystem>
#include <mutex>
#include <vector>

namespace sorn::shell {

class FileScope {
 public:
  // Allows the file itself.
  void allow_file(const std::filesystem::path& file);
  // Allows the folder and everything below it.
  void allow_folder(const std::filesystem::path& folder);

  // Whether `path` is an allowed file or lies in an allowed folder. Links
  // are followed, and "." and ".." resolved, before the check, so neither
  // leads out of the scope; a relative path is never allowed.
  bool allows(const std::filesystem::path& path) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::filesystem::path> files_;
  std::vector<std::filesystem::path> folders_;
};

}  // namespace sorn::shell
