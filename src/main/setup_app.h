#pragma once

#include <atomic>

#include "backend/start_triggers.h"
#include "backend/supervisor_settings.h"
#include "main/program_threads.h"
#include "main/user_agent_override.h"
#include "shell/application.h"
#include "result.h"

namespace sorn {

// What set-up hands the threads and listeners it starts. Defaults are the
// program's; tests shorten the waits and record the thread starts.
struct SetupSettings {
  // Starts early_user_agent_thread and frontend_ready_fallback_thread.
  ThreadStarter start_thread = os::spawn_detached;
  UserAgentSettings user_agent;
  backend::SupervisorSettings supervisor;
  std::atomic<bool>* backend_started = &backend::backend_started;
  backend::StartOutcome* start_outcome = &backend::start_outcome;
};

// The set-up hook: runs once on the main thread when the event loop is
// ready. Creates the main window, gives it its look, starts the early
// user-agent override, registers the "backend-ready", "host://url" and
// "frontend-ready" listeners and starts the backend start fallback. Every
// failure inside it stops the program, so it answers success.
Result<void> setup_app(shell::ApplicationHandle& app, const SetupSettings& settings = {});

}  // namespace sorn
