/*
 * Fills a buffer from the system's preferred random generator, asking BCryptGenRandom for at most
 * what a ULONG counts in each call until the span is used up.
 */
#include "os/random.h"

#include <windows.h>
#include <bcrypt.h>
#include <winternl.h>

#include <algorithm>
#include <climits>

#include "os/error.h"

namespace sorn::os {

Result<void> fill_random(std::span<std::uint8_t> bytes) {
  while (!bytes.empty()) {
    auto count = static_cast<ULONG>(std::min<std::size_t>(bytes.size(), ULONG_MAX));
    NTSTATUS status = ::BCryptGenRandom(nullptr, bytes.data(), count,
                                        BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    // A negative NTSTATUS means failure; it becomes a system error code for its text.
    if (status < 0) return make_error(error_text(static_cast<int>(::RtlNtStatusToDosError(status))));
    bytes = bytes.subspan(count);
  }
  return {};
}

}  // namespace sorn::os
