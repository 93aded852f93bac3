#include "main/setup_app.h"

#include "main/main_window.h"
#include "shell/fatal.h"

namespace sorn {

Result<void> setup_app(shell::ApplicationHandle& app) {
  auto window = create_main_window(app);
  if (!window) fatal_main_thread("failed to create main window: " + window.error());
  return {};
}

}  // namespace sorn
