#include "os/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os/error.h"

namespace sorn::os {
namespace {

const char* const not_regular_file = "not a regular file";

std::string larger_than(std::uint64_t max_bytes) {
  constexpr std::uint64_t mib = 1024 * 1024;
  if (max_bytes % mib == 0) return "larger than " + std::to_string(max_bytes / mib) + " MiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

// Closes the descriptor whichever way the caller leaves.
struct Closer {
  int fd;
  ~Closer() { ::close(fd); }
};

}  // namespace

Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                    std::uint64_t max_bytes) {
  // Non-blocking, so a FIFO cannot hold the caller; fstat then refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    if (error == ELOOP || error == ENXIO) return make_error(not_regular_file);
    return make_error(error_text(error));
  }
  Closer closer{fd};
  struct stat info;
  if (::fstat(fd, &info) != 0) return make_error(error_text(errno));
  if (!S_ISREG(info.st_mode)) return make_error(not_regular_file);

  std::vector<std::uint8_t> content;
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return make_error(error_text(errno));
    }
    if (count == 0) return content;
    // Checked as it is read: the file may grow meanwhile.
    if (content.size() + static_cast<std::size_t>(count) > max_bytes) {
      return make_error(larger_than(max_bytes));
    }
    content.insert(content.end(), buffer, buffer + count);
  }
}

}  // namespace sorn::os
