#pragma once
// The supervisor's timings and the two places it looks up on the system.
// Defaults are the program's values; tests shorten the timings and point
// the places into a folder of their own.

#include <chrono>
#include <filesystem>
#include <optional>

namespace sorn::backend {

struct SupervisorSettings {
  // How long the fallback trigger waits for the page's `frontend-ready`.
  std::chrono::milliseconds fallback_delay{3000};
  // Pause after a poll of the ready file that found nothing.
  std::chrono::milliseconds poll_pause{500};
  // Polls before the final check.
  int polls = 120;
  // The running program's own path when absent.
  std::optional<std::filesystem::path> executable_path;
  // The user's temporary folder when absent.
  std::optional<std::filesystem::path> temp_dir;
};

}  // namespace sorn::backend
