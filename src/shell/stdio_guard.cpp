/*
 * Fills closed standard descriptors with /dev/null at start.
 */
#include "shell/stdio_guard.h"

#include <fcntl.h>
#include <unistd.h>

#include "shell/diagnostics.h"

namespace sorn {

void guard_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1) continue;
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
    // Diagnostics go off whenever 2 was closed, whether or not the reopen worked.
    if (fd == 2) set_diagnostics_enabled(false);
  }
}

}  // namespace sorn
