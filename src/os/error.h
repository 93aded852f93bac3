#pragma once

#include <string>

namespace sorn::os {

// A system error as the program writes it: the system's message text,
// " (os error ", the decimal code and ")".
std::string error_text(int error_number);

}  // namespace sorn::os
