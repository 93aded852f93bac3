#include "main/user_agent_override.h"

#include <string>
#include <thread>

#include "main/window_appearance.h"
#include "os/diagnostics.h"

namespace sorn {
namespace {

// Each evaluation hands the window its own copy of the constant text.
Result<void> evaluate(const shell::WindowHandle& window, std::string_view script) {
  // eval takes an owned string, so the view is copied on each call.
  return window.eval(std::string(script));
}

}  // namespace

void early_user_agent_thread(shell::WindowHandle window, std::string_view script,
                             const UserAgentSettings& settings) {
  // The pause comes before the script, so a zero pause evaluates at once.
  std::this_thread::sleep_for(settings.early_pause);
  if (auto evaluated = evaluate(window, script); evaluated) {
    os::eprint_line("userAgentData override script injected early (pre-page-load)");
  } else {
    os::eprint_line("Warning: Failed to inject userAgentData script early: " + evaluated.error());
  }
}

void on_backend_ready(const shell::WindowHandle& window, std::string_view script,
                      shell::EventMessage, const UserAgentSettings& settings) {
  shell::WindowHandle copy = window;
  reapply_window_icon(copy);
  // The thread captures the window copy, the script view and the settings by value; the listener
  // returns without waiting.
  start_program_thread(settings.start_thread, [copy, script, settings] {
    backend_ready_user_agent_thread(copy, script, settings);
  });
}

void backend_ready_user_agent_thread(shell::WindowHandle window, std::string_view script,
                                     const UserAgentSettings& settings) {
  // The pauses are slept one after another, not measured from a common start: pauses of 100 and
  // 500 evaluate at about 100 and 600.
  for (const auto pause : settings.backend_ready_pauses) {
    std::this_thread::sleep_for(pause);
    if (auto evaluated = evaluate(window, script); !evaluated) {
      os::eprint_line("Warning: Failed to inject userAgentData script at " +
                  std::to_string(pause.count()) + "ms: " + evaluated.error());
    }
    reapply_window_icon(window);
  }
  os::eprint_line("userAgentData override script injection completed");
}

void on_url_event(const shell::WindowHandle& window, std::string_view script, shell::EventMessage,
                  const UserAgentSettings& settings) {
  start_program_thread(settings.start_thread, [copy = window, script, settings] {
    url_change_user_agent_thread(copy, script, settings);
  });
}

void url_change_user_agent_thread(shell::WindowHandle window, std::string_view script,
                                  const UserAgentSettings& settings) {
  std::this_thread::sleep_for(settings.url_change_pause);
  (void)evaluate(window, script);
}

}  // namespace sorn
