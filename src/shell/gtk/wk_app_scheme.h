#pragma once

#include <webkit2/webkit2.h>

#include "shell/assets.h"

namespace sorn::shell::gtk {

inline constexpr const char* app_scheme = "app";

// Serves app://localhost/<path> from the embedded assets on `context`, as a
// secure and local scheme. `assets` must outlive the context.
void register_app_scheme(WebKitWebContext* context, const EmbeddedAssetTable& assets);

}  // namespace sorn::shell::gtk
