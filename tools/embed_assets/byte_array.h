#pragma once
// Writes bytes as the body of a C++ array, sixteen to a line.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>

namespace sorn::tools {

inline void write_byte_array(std::ostream& out, std::span<const std::uint8_t> bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(bytes[i]) << ',';
  }
  out << '\n';
}

}  // namespace sorn::tools
