#pragma once
// How long ago the running process started, for the benchmark build's
// start-up milestones.

#include <optional>

namespace sorn::os {

// Milliseconds from the moment this process was created to now, to the
// resolution of the system's process clock (10 ms on Linux); nothing when the
// system does not tell.
std::optional<double> process_age_ms();

}  // namespace sorn::os
