#include "os/diagnostics.h"

#include <atomic>
#include <string>

#include "os/standard_streams.h"

namespace sorn::os {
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
  // One write per message keeps lines from different threads whole.
  write_standard_error(line);
}

}  // namespace sorn::os
