/*
 * POSIX form of the file reads and writes. Every open goes through open_regular, which refuses
 * links, FIFOs, sockets, devices and folders before any data moves. write_all keeps writing until
 * every byte is out. The two whole-file functions close their descriptor through Closer, while
 * OpenFile keeps its descriptor and runs its writes one at a time under its mutex.
 */
#include "os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "os/error.h"
#include "os/file_io_texts.h"

namespace sorn::os {
namespace {

using file_io_texts::larger_than;
using file_io_texts::not_regular_file;

// Opens without following a final link and without blocking on a FIFO, and
// keeps the descriptor only for a regular file. A folder opened for writing
// fails with EISDIR, and is named for what it is like any other entry.
Result<int> open_regular(const std::filesystem::path& path, int flags) {
  // O_NONBLOCK keeps a FIFO from stalling the open; the 0666 mode applies only when O_CREAT makes
  // a new file, narrowed by the umask.
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error = errno;
    // ELOOP is a final link refused by O_NOFOLLOW, and ENXIO a socket or a FIFO with no reader
    // opened for writing.
    if (error == ELOOP || error == ENXIO || error == EISDIR) return make_error(not_regular_file);
    return make_error(error_text(error));
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return make_error(error_text(error));
  }
  // A FIFO opened for reading, or a device, gets this far; fstat judges what was actually opened.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return make_error(not_regular_file);
  }
  return fd;
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than asked, so the rest is sent again from where it stopped.
    ssize_t count = ::write(fd, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return make_error(error_text(errno));
    }
    bytes = bytes.subspan(static_cast<std::size_t>(count));
  }
  return {};
}

// Closes the descriptor whichever way the caller leaves.
struct Closer {
  int fd;
  ~Closer() { ::close(fd); }
};

}  // namespace

Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                    std::uint64_t max_bytes) {
  auto fd = open_regular(path, O_RDONLY);
  if (!fd) return make_error(fd.error());
  Closer closer{*fd};
  std::vector<std::uint8_t> content;
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t count = ::read(*fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return make_error(error_text(errno));
    }
    if (count == 0) return content;
    // Checked before appending, so a file of exactly max_bytes is read whole and the content never
    // grows past the limit; with 0, only an empty file passes.
    if (content.size() + static_cast<std::size_t>(count) > max_bytes) {
      return make_error(larger_than(max_bytes));
    }
    content.insert(content.end(), buffer, buffer + count);
  }
}

Result<void> write_regular_file(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes, const WriteOptions& options) {
  // There is no O_TRUNC, so the open itself never empties an entry that later proves not to be a
  // regular file.
  int flags = O_WRONLY | (options.create ? O_CREAT : 0) | (options.append ? O_APPEND : 0);
  auto fd = open_regular(path, flags);
  if (!fd) return make_error(fd.error());
  Closer closer{*fd};
  // Truncated only once it is known to be a regular file.
  if (!options.append && ::ftruncate(*fd, 0) != 0) return make_error(error_text(errno));
  return write_all(*fd, bytes);
}

Result<OpenFile> OpenFile::open(const std::filesystem::path& path, const OpenOptions& options) {
  bool writes = options.write || options.append;
  // Read alone, or no flag at all, opens read-only; truncate or create without write or append is
  // ignored.
  int flags = options.read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (options.append) flags |= O_APPEND;
  if (options.create && writes) flags |= O_CREAT;
  auto fd = open_regular(path, flags);
  if (!fd) return make_error(fd.error());
  // The descriptor belongs to file from here, so a failed truncate still closes it when file goes.
  OpenFile file(*fd);
  if (options.truncate && writes && ::ftruncate(*fd, 0) != 0) return make_error(error_text(errno));
  return file;
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : native_(std::exchange(other.native_, -1)), writing_(std::move(other.writing_)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  // Swapping hands this object's old descriptor to other, which closes it when it goes.
  std::swap(native_, other.native_);
  std::swap(writing_, other.writing_);
  return *this;
}

OpenFile::~OpenFile() {
  if (native_ >= 0) ::close(static_cast<int>(native_));
}

Result<std::size_t> OpenFile::write(std::span<const std::uint8_t> bytes) {
  // One write_all finishes before another thread's starts, so writes never interleave.
  std::lock_guard lock(*writing_);
  auto written = write_all(static_cast<int>(native_), bytes);
  if (!written) return make_error(written.error());
  // On success the count is always the whole span.
  return bytes.size();
}

}  // namespace sorn::os
