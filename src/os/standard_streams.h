#pragma once
// The standard streams: guarded at start, and standard error written whole.

#include <string_view>

namespace sorn::os {

// Opens the null device onto the standard input, output and error streams
// where they are closed, so no later file takes their place. Answers whether
// standard error was open. Called first thing at start.
bool guard_standard_streams();

// Writes `text` to standard error in one call where the system allows;
// only a short write continues it. Errors are dropped. Any thread.
void write_standard_error(std::string_view text);

}  // namespace sorn::os
