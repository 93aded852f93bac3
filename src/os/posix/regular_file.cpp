/*
 * Reads a whole file into memory under a size cap. The RAII Descriptor closes the opened
 * descriptor on every return path; read_regular_file opens the file, checks its type and size with
 * fstat, then reads in 64 KiB chunks.
 */
#include "os/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/error.h"

namespace sorn::os {
namespace {

// Owns one descriptor, closing it on destruction when it is not negative.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

Result<std::string> read_regular_file(const fs::path& path, std::uint64_t max_bytes) {
  // Non-blocking, so opening a FIFO returns at once; fstat then refuses it.
  Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno == ENXIO) return make_error("not a regular file");
    return make_error(error_text(errno));
  }
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return make_error(error_text(errno));
  if (!S_ISREG(info.st_mode)) return make_error("not a regular file");
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  // The size check comes before any read, so a file already over the cap costs no reads: st_size
  // 100 with max_bytes 64 fails here.
  if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return make_error(too_large);

  std::string content;
  // st_size has been checked against max_bytes, so the reservation is bounded.
  content.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[64 * 1024];
  while (true) {
    ssize_t count = ::read(file.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return make_error(error_text(errno));
    }
    // A read of 0 bytes marks the end of the file.
    if (count == 0) return content;
    // The file may grow while it is read.
    if (content.size() + static_cast<std::size_t>(count) > max_bytes) return make_error(too_large);
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

}  // namespace sorn::os
