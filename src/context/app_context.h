#pragma once
// The application context: everything fixed when the program is built,
// assembled once at start.

#include <string_view>

#include "context/allowed_commands.h"
#include "context/fixed_values.h"
#include "context/version.h"
#include "shell/context.h"
#include "result.h"

namespace sorn::context {

// What the context is built from. The defaults are the program's own; a
// test replaces one to see a build fail.
struct ContextInputs {
  std::string_view version = app_version;
  GrantPatterns patterns;
};

// Builds the whole context, or answers why it cannot be built (a version
// or a permission pattern that does not parse).
Result<shell::AppContext> build_app_context(const ContextInputs& inputs = {});

// The configuration of the one window, labelled main_window_label.
shell::WindowEntry main_window_entry();

}  // namespace sorn::context
