#pragma once
// The shell on GTK 3 and WebKitGTK 4.1.

#include "shell/platform.h"

namespace sorn::shell::gtk {

class GtkPlatform final : public Platform {
 public:
  // Initialises GTK, builds the application and runs the GTK main loop on
  // the calling thread; ends the process with exit code 0 after the last
  // shell window has closed and the application is released.
  Result<void> run(AppParts parts, AppContext context) override;
};

}  // namespace sorn::shell::gtk
