#pragma once
// The seam between the portable shell and a platform form of it (shell/gtk
// on Linux). The program's entry makes the platform and hands it to the
// builder; nothing in the portable core names a platform.

#include "result.h"
#include "shell/builder_parts.h"
#include "shell/context.h"

namespace sorn::shell {

class Platform {
 public:
  virtual ~Platform() = default;

  // Builds the application from `parts` and `context` and runs its event
  // loop on the calling thread. When the last window has closed the process
  // ends with exit code 0, so this answers only when the application cannot
  // be built or run.
  virtual Result<void> run(AppParts parts, AppContext context) = 0;
};

}  // namespace sorn::shell
