#include "os/error.h"

#include <cstring>

namespace sorn::os {

std::string error_text(int error_number) {
  char buffer[256];
  // The GNU strerror_r may answer a static string instead of filling buffer.
  const char* text = strerror_r(error_number, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(error_number) + ")";
}

}  // namespace sorn::os
