#pragma once
// The failure texts of file_io.h, shared by its forms so that they agree
// word for word.

#include <cstdint>
#include <string>

namespace sorn::os::file_io_texts {

inline constexpr const char* not_regular_file = "not a regular file";

inline std::string larger_than(std::uint64_t max_bytes) {
  constexpr std::uint64_t mib = 1024 * 1024;
  if (max_bytes % mib == 0) return "larger than " + std::to_string(max_bytes / mib) + " MiB";
  return "larger than " + std::to_string(max_bytes) + " bytes";
}

}  // namespace sorn::os::file_io_texts
