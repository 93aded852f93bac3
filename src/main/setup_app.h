#pragma once

#include "shell/application.h"
#include "result.h"

namespace sorn {

// The set-up hook: runs once on the main thread when the event loop is
// ready. Every failure inside it stops the program, so it answers success.
Result<void> setup_app(shell::ApplicationHandle& app);

}  // namespace sorn
