#pragma once

#include <string>

#include "result.h"

namespace sorn::shell {

// 128 random bits from the system's random source, as 32 hex digits.
Result<std::string> new_page_key();

}  // namespace sorn::shell
