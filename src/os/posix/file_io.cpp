#include "os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "os/error.h"

namespace sorn::os {
namespace {

const char* const not_regular_file = "not a regular file";

std::string larger_than(std::uint64_t max_bytes) {
  constexpr std::uint64_t mib = 1024 * 1024;
  if (max_bytes % mib == 0) return "larger than " + std::to_string(max_bytes / mib) + " MiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

// Opens without following a final link and without blocking on a FIFO, and
// keeps the descriptor only for a regular file.
Result<int> open_regular(const std::filesystem::path& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error = errno;
    if (error == ELOOP || error == ENXIO) return make_error(not_regular_file);
    return make_error(error_text(error));
  }
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    int error = errno;
    ::close(fd);
    return make_error(error_text(error));
  }
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return make_error(not_regular_file);
  }
  return fd;
}

Result<void> write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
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
    if (content.size() + static_cast<std::size_t>(count) > max_bytes) {
      return make_error(larger_than(max_bytes));
    }
    content.insert(content.end(), buffer, buffer + count);
  }
}

Result<void> write_regular_file(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes, const WriteOptions& options) {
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
  int flags = options.read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
  if (options.append) flags |= O_APPEND;
  if (options.create && writes) flags |= O_CREAT;
  auto fd = open_regular(path, flags);
  if (!fd) return make_error(fd.error());
  OpenFile file(*fd);
  if (options.truncate && writes && ::ftruncate(*fd, 0) != 0) return make_error(error_text(errno));
  return file;
}

OpenFile::OpenFile(OpenFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

OpenFile& OpenFile::operator=(OpenFile&& other) noexcept {
  std::swap(descriptor_, other.descriptor_);
  return *this;
}

OpenFile::~OpenFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Result<std::size_t> OpenFile::write(std::span<const std::uint8_t> bytes) {
  auto written = write_all(descriptor_, bytes);
  if (!written) return make_error(written.error());
  return bytes.size();
}

}  // namespace sorn::os
