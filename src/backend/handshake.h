#pragma once
// The wait for the backend's ready file, after the backend has started.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "os/process.h"
#include "backend/supervisor_settings.h"
#include "result.h"
#include "shell/window_handle.h"

namespace sorn::backend {

// "Failed to emit event: " followed by the shell's error text.
std::string format_emit_error(const std::string& shell_error);

// The whole seconds that `polls` pauses of `pause` take: 5 after 10 polls
// of 500 ms, 60 after 120.
std::int64_t waited_seconds(int polls, std::chrono::milliseconds pause);

// "ExitStatus(ExitStatus(c))".
std::string exit_status_text(std::uint32_t code);

// Called with the backend's URL right before `backend-ready` is emitted, on
// the thread of the wait.
using UrlAnnouncement = std::function<void(const std::string& url)>;

// Polls `ready_file` until the backend reports its URL or an error, ends,
// or the polls run out. On a URL (which must be an http or https URL) the
// file is deleted, `child` is stored in `backend_process`, `announcing` is
// called and `backend-ready` is emitted through `window`. On any failure the
// child is left running and forgotten. Waits running at the same time share
// the file: one takes what a backend wrote, the others go on waiting.
Result<std::string> wait_for_ready_file(os::ChildProcess child,
                                        const std::filesystem::path& ready_file,
                                        const shell::WindowHandle& window,
                                        const SupervisorSettings& settings,
                                        const UrlAnnouncement& announcing = {});

}  // namespace sorn::backend
