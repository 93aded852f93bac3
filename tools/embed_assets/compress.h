#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sorn::tools {

// One Brotli stream of `data` at the encoder's best quality, or nothing when
// the encoder fails.
std::optional<std::vector<std::uint8_t>> brotli_compress(std::string_view data);

}  // namespace sorn::tools
