#include "shell/page_key.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>

#include "shell/os_error.h"

namespace sorn::shell {

Result<std::string> new_page_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return make_error("cannot make the page key: " + os_error_text(errno));
    }
    filled += static_cast<std::size_t>(got);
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
