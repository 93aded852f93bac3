#include "os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "os/error.h"

namespace sorn::os {
namespace {

// Closes the descriptor when the read is done, whichever way it ends.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

const char* const not_regular_file = "not a regular file";
const char* const owned_by_another_user = "owned by another user";

std::string larger_than(std::uint64_t max_bytes) {
  if (max_bytes % 1024 == 0) return "larger than " + std::to_string(max_bytes / 1024) + " KiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace

Result<Metadata> metadata(const fs::path& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return make_error(error_text(errno));
  // Folders report 0 so that no folder ever passes a size test.
  return Metadata{S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0};
}

bool entry_exists(const fs::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

Result<void> rename_replacing(const fs::path& from, const fs::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return make_error(error_text(errno));
  return {};
}

Result<void> remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0) return make_error(error_text(errno));
  return {};
}

Result<std::string> read_own_regular_file(const fs::path& path, std::uint64_t max_bytes) {
  // The entry is judged before it is opened, so a file of another user that
  // this user may not read is named for what it is, not by the refused open.
  struct stat entry;
  if (::lstat(path.c_str(), &entry) != 0) return make_error(error_text(errno));
  if (!S_ISREG(entry.st_mode)) return make_error(not_regular_file);
  if (entry.st_uid != ::geteuid()) return make_error(owned_by_another_user);

  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    // Replaced by a link (ELOOP), a socket (ENXIO) or the like since the look.
    int open_error = errno;
    if (open_error == ELOOP || open_error == ENXIO) return make_error(not_regular_file);
    return make_error(error_text(open_error));
  }
  // What was opened is checked again: the entry may have been swapped.
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return make_error(error_text(errno));
  if (!S_ISREG(info.st_mode)) return make_error(not_regular_file);
  if (info.st_uid != ::geteuid()) return make_error(owned_by_another_user);

  std::string content;
  char buffer[4096];
  while (true) {
    ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return make_error(error_text(errno));
    }
    if (count == 0) return content;
    content.append(buffer, static_cast<size_t>(count));
    if (content.size() > max_bytes) return make_error(larger_than(max_bytes));
  }
}

Result<fs::path> canonical_path(const fs::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), std::free);
  if (!resolved) return make_error(error_text(errno));
  return fs::path(resolved.get());
}

}  // namespace sorn::os
