#include "backend/handshake.h"

#include <mutex>
#include <optional>
#include <thread>

#include "backend/backend_process.h"
#include "backend/quoted_path.h"
#include "backend/ready_file.h"
#include "os/files.h"
#include "os/diagnostics.h"

namespace sorn::backend {
namespace {

// Fails when the child has ended or cannot be asked; succeeds while it runs.
Result<void> check_still_running(const os::ChildProcess& child) {
  auto ended = os::try_wait(child);
  if (!ended) return make_error("Error checking process status: " + ended.error());
  if (*ended) return make_error("Backend process exited with status: " + exit_status_text(**ended));
  return {};
}

// Two waits may run at the same time (a page's start while another start
// waits) and share the one ready file. Looking for the file, reading it and
// removing what was read are one step under this lock, so that exactly one
// wait takes a report and the other goes on waiting for its own backend.
// Held for that step only, never across a pause or an emission.
std::mutex ready_file_taking;

// Nothing when there is no file. Otherwise writes `found_line` and answers
// the file's content, or the read's error with the file left in place.
std::optional<Result<std::string>> take_ready_file(const std::filesystem::path& ready_file,
                                                   const char* found_line) {
  std::lock_guard lock(ready_file_taking);
  if (!os::entry_exists(ready_file)) return std::nullopt;
  os::eprint_line(found_line);
  auto content = read_ready_file(ready_file);
  if (content) (void)os::remove_file(ready_file);
  return content;
}

// Keeps the backend and tells every listener its URL.
Result<void> accept_backend(const std::string& url, os::ChildProcess child,
                            const shell::WindowHandle& window, const UrlAnnouncement& announcing) {
  backend_process.store(child);
  if (announcing) announcing(url);
  auto emitted = window.emit("backend-ready", url);
  if (!emitted) return make_error(format_emit_error(emitted.error()));
  return {};
}

// The content of a file taken in the loop: an error report, a refused
// address (the backend is left running unstored) or the backend's URL.
Result<std::string> judge_in_loop(const Result<std::string>& content, os::ChildProcess child,
                                  const shell::WindowHandle& window,
                                  const UrlAnnouncement& announcing) {
  if (!content) return make_error("Failed to read ready file: " + content.error());
  if (is_error_report(*content)) {
    os::eprint_line("Backend startup failed with error: " + *content);
    return make_error(*content);
  }
  std::string url = url_from_content(*content);
  if (auto checked = check_backend_url(url); !checked) return make_error(checked.error());
  os::eprint_line("Backend ready file found with URL: " + url);
  if (auto accepted = accept_backend(url, child, window, announcing); !accepted) {
    return make_error(accepted.error());
  }
  return url;
}

// The last look after the polls ran out. Answers nothing when there is no
// readable file, so that the caller goes on to the final exit check.
std::optional<Result<std::string>> final_check(os::ChildProcess child,
                                               const std::filesystem::path& ready_file,
                                               const shell::WindowHandle& window,
                                               const UrlAnnouncement& announcing) {
  os::eprint_line("Timeout reached. Final check for ready file at: " + quoted_path(ready_file));
  auto content = take_ready_file(ready_file, "Ready file found in final check!");
  if (!content) return std::nullopt;
  if (!*content) {
    os::eprint_line("Failed to read ready file: " + content->error());
    return std::nullopt;
  }
  os::eprint_line("File content: " + **content);
  if (is_error_report(**content)) {
    os::eprint_line("Backend startup failed: " + **content);
    return Result<std::string>(make_error(**content));
  }
  std::string url = url_from_content(**content);
  if (auto checked = check_backend_url(url); !checked) {
    return Result<std::string>(make_error(checked.error()));
  }
  // The backend is up: a failed announcement is only written down.
  if (auto accepted = accept_backend(url, child, window, announcing); !accepted) {
    os::eprint_line(accepted.error());
  }
  return Result<std::string>(url);
}

}  // namespace

std::string format_emit_error(const std::string& shell_error) {
  return "Failed to emit event: " + shell_error;
}

std::int64_t waited_seconds(int polls, std::chrono::milliseconds pause) {
  return polls * pause.count() / 1000;
}

std::string exit_status_text(std::uint32_t code) {
  return "ExitStatus(ExitStatus(" + std::to_string(code) + "))";
}

Result<std::string> wait_for_ready_file(os::ChildProcess child,
                                        const std::filesystem::path& ready_file,
                                        const shell::WindowHandle& window,
                                        const SupervisorSettings& settings,
                                        const UrlAnnouncement& announcing) {
  os::eprint_line("Waiting for backend ready file at: " + quoted_path(ready_file));
  auto canonical = os::canonical_path(ready_file);
  os::eprint_line("Ready file absolute path: " + quoted_path(canonical ? *canonical : ready_file));

  for (int poll = 1; poll <= settings.polls; ++poll) {
    if (auto content = take_ready_file(ready_file, "Ready file found! Attempting to read...")) {
      return judge_in_loop(*content, child, window, announcing);
    }
    if (auto running = check_still_running(child); !running) return make_error(running.error());
    std::this_thread::sleep_for(settings.poll_pause);
    if (poll % 10 == 0) {
      os::eprint_line("Still waiting for backend... (" +
                      std::to_string(waited_seconds(poll, settings.poll_pause)) + " seconds)");
    }
  }

  if (auto outcome = final_check(child, ready_file, window, announcing)) {
    return std::move(*outcome);
  }
  if (auto running = check_still_running(child); !running) return make_error(running.error());
  os::eprint_line(
      "Backend process is still running - it may have started but ready file wasn't created at "
      "expected path");
  return make_error("Backend failed to start within timeout (" +
                    std::to_string(waited_seconds(settings.polls, settings.poll_pause)) +
                    " seconds). Ready file not found at: " + quoted_path(ready_file));
}

}  // namespace sorn::backend
