/*
 * Keeps descriptors 0 to 2 occupied at start-up and writes text to standard error, retrying after
 * interruptions.
 */
#include "os/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace sorn::os {

bool guard_standard_streams() {
  bool error_open = true;
  for (int fd = 0; fd <= 2; ++fd) {
    // F_GETFD fails on a closed descriptor, so open streams are left as they are.
    if (::fcntl(fd, F_GETFD) != -1) continue;
    int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    // open takes the lowest free number, which is fd itself when the lower ones are open; any
    // other number is moved onto fd.
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
    // Reported as closed even if the null device could not be opened.
    if (fd == STDERR_FILENO) error_open = false;
  }
  return error_open;
}

void write_standard_error(std::string_view text) {
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

}  // namespace sorn::os
