#include "shell/diagnostics.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

namespace sorn {
namespace {
std::atomic<bool> diagnostics_enabled{true};
}

void set_diagnostics_enabled(bool enabled) { diagnostics_enabled.store(enabled); }

void eprint_line(std::string_view message) {
  if (!diagnostics_enabled.load(std::memory_order_relaxed)) return;
  std::string line;
  line.reserve(message.size() + 1);
  line.append(message);
  line.push_back('\n');
  // One write call per message keeps lines from different threads whole;
  // only a short write (a full pipe, a signal) continues the same line.
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(STDERR_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
}

}  // namespace sorn
