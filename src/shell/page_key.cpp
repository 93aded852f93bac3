/*
 * Fills 16 bytes from the system's random source and writes each as two lowercase hex digits, high
 * nibble first, giving a 32-character key; a failed fill gives an error.
 */
#include "shell/page_key.h"

#include <array>
#include <cstdint>

#include "os/random.h"

namespace sorn::shell {

Result<std::string> new_page_key() {
  std::array<std::uint8_t, 16> bytes{};
  if (auto filled = os::fill_random(bytes); !filled) {
    return make_error("cannot make the page key: " + filled.error());
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string key;
  for (auto b : bytes) {
    key.push_back(digits[b >> 4]);
    key.push_back(digits[b & 0xf]);
  }
  return key;
}

}  // namespace sorn::shell
