#include "backend/handshake.h"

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

// Deletes the file, keeps the backend and tells every listener its URL.
Result<void> accept_backend(const std::string& url, os::ChildProcess child,
                            const std::filesystem::path& ready_file,
                            const shell::WindowHandle& window, const UrlAnnouncement& announcing) {
  (void)os::remove_file(ready_file);
  backend_process.store(child);
  if (announcing) announcing(url);
  auto emitted = window.emit("backend-ready", url);
  if (!emitted) return make_error(format_emit_error(emitted.error()));
  return {};
}

// A reported address that is not a web address fails the start; the file
// goes as after any answer, and the backend is left running unstored.
Result<void> refuse_unless_web_url(const std::string& url,
                                   const std::filesystem::path& ready_file) {
  auto checked = check_backend_url(url);
  if (!checked) (void)os::remove_file(ready_file);
  return checked;
}

Result<std::string> read_in_loop(os::ChildProcess child, const std::filesystem::path& ready_file,
                                 const shell::WindowHandle& window,
                                 const UrlAnnouncement& announcing) {
  os::eprint_line("Ready file found! Attempting to read...");
  auto content = read_ready_file(ready_file);
  if (!content) return make_error("Failed to read ready file: " + content.error());
  if (is_error_report(*content)) {
    os::eprint_line("Backend startup failed with error: " + *content);
    (void)os::remove_file(ready_file);
    return make_error(*content);
  }
  std::string url = url_from_content(*content);
  if (auto checked = refuse_unless_web_url(url, ready_file); !checked) {
    return make_error(checked.error());
  }
  os::eprint_line("Backend ready file found with URL: " + url);
  if (auto accepted = accept_backend(url, child, ready_file, window, announcing); !accepted) {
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
  if (!os::entry_exists(ready_file)) return std::nullopt;
  os::eprint_line("Ready file found in final check!");
  auto content = read_ready_file(ready_file);
  if (!content) {
    os::eprint_line("Failed to read ready file: " + content.error());
    return std::nullopt;
  }
  os::eprint_line("File content: " + *content);
  if (is_error_report(*content)) {
    os::eprint_line("Backend startup failed: " + *content);
    (void)os::remove_file(ready_file);
    return Result<std::string>(make_error(*content));
  }
  std::string url = url_from_content(*content);
  if (auto checked = refuse_unless_web_url(url, ready_file); !checked) {
    return Result<std::string>(make_error(checked.error()));
  }
  // The backend is up: a failed announcement is only written down.
  if (auto accepted = accept_backend(url, child, ready_file, window, announcing); !accepted) {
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
    if (os::entry_exists(ready_file)) return read_in_loop(child, ready_file, window, announcing);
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
