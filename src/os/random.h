#pragma once

#include <cstdint>
#include <span>

#include "result.h"

namespace sorn::os {

// Fills `bytes` from the system's random source; fails with the system
// error text.
Result<void> fill_random(std::span<std::uint8_t> bytes);

}  // namespace sorn::os
