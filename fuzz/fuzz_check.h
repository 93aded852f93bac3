#pragma once
// Property checks inside fuzz targets: a broken property aborts, which
// libFuzzer reports as a crash with the input that caused it. And the line
// splitting that inputs made of lines share.

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace sorn::fuzz {

inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

// The next line of `rest`, or all of it; `rest` keeps what follows.
inline std::string_view take_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  return line;
}

}  // namespace sorn::fuzz
