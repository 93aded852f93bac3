/*
 * Fills a buffer from getrandom, looping because a call may return fewer bytes than asked or be
 * interrupted.
 */
#include "os/random.h"

#include <sys/random.h>

#include <cerrno>

#include "os/error.h"

namespace sorn::os {

Result<void> fill_random(std::span<std::uint8_t> bytes) {
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error(error_text(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  return {};
}

}  // namespace sorn::os
