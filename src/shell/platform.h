#pragma once
// What each platform form of the shell provides (shell/gtk on Linux).

#include <string>

#include "shell/builder.h"
#include "result.h"

namespace sorn::shell {

// Runs the application's event loop on the calling thread; see Builder::run.
Result<void> run_application(AppParts parts, AppContext context);

// Opens a URL or other text with the system's default handler, naming no
// program and without waiting for it.
Result<void> open_with_default_handler(const std::string& url);

}  // namespace sorn::shell
