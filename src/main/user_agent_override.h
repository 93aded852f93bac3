#pragma once
// Keeps the page's navigator.userAgentData in line with the configured user
// agent: the override script is evaluated in the page currently shown (never
// registered to run at page load) 50 ms after set-up, three times after each
// "backend-ready" and 50 ms after each "host://url".

#include <array>
#include <chrono>
#include <string_view>

#include "main/program_threads.h"
#include "shell/events.h"
#include "shell/window_handle.h"

namespace sorn {

// The script text (src/main/ua_override_script.js), embedded at build time
// and alive for the whole run.
extern const std::string_view ua_override_script;

// Defaults are the program's values; tests shorten the pauses and record the
// thread starts.
struct UserAgentSettings {
  std::chrono::milliseconds early_pause{50};
  std::array<std::chrono::milliseconds, 3> backend_ready_pauses{
      std::chrono::milliseconds{100}, std::chrono::milliseconds{300},
      std::chrono::milliseconds{500}};
  std::chrono::milliseconds url_change_pause{50};
  ThreadStarter start_thread = os::spawn_detached;
};

// Detached thread started by set-up: one evaluation after the early pause,
// reported on standard error either way.
void early_user_agent_thread(shell::WindowHandle window, std::string_view script,
                             const UserAgentSettings& settings = {});

// Listener of "backend-ready", on the emitting thread; the payload is not
// read. Sets the window icon again and starts backend_ready_user_agent_thread.
void on_backend_ready(const shell::WindowHandle& window, std::string_view script,
                      shell::EventMessage message, const UserAgentSettings& settings = {});

// An evaluation after each of the three pauses, one after the other, with the
// window icon set again after every attempt; failures are warned about, and
// the end is reported.
void backend_ready_user_agent_thread(shell::WindowHandle window, std::string_view script,
                                     const UserAgentSettings& settings = {});

// Listener of "host://url"; the payload is not read. Starts
// url_change_user_agent_thread.
void on_url_event(const shell::WindowHandle& window, std::string_view script,
                  shell::EventMessage message, const UserAgentSettings& settings = {});

// One evaluation after the pause, its outcome ignored: writes nothing.
void url_change_user_agent_thread(shell::WindowHandle window, std::string_view script,
                                  const UserAgentSettings& settings = {});

}  // namespace sorn
