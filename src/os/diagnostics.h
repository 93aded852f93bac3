#pragma once
// The program's diagnostic lines: standard error only, one write per message,
// each ending with a line feed. Dropped when the program started without a
// standard error stream.

#include <string_view>

namespace sorn::os {

// Writes `message` and a line feed to standard error in a single write.
// Safe from any thread.
void eprint_line(std::string_view message);

// Called once, first thing at start: when standard error was closed at
// start, every later eprint_line is dropped.
void set_diagnostics_enabled(bool enabled);

}  // namespace sorn::os
