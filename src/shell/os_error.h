#pragma once

#include <string>

namespace sorn {

// A system error as the program writes it: the system's message text,
// " (os error ", the decimal code and ")".
std::string os_error_text(int error_number);

}  // namespace sorn
