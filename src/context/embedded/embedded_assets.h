#pragma once
// The program's own pages, compressed at build time from frontend/.

#include "shell/assets.h"

namespace sorn::context {

extern const sorn::shell::EmbeddedAssetTable embedded_assets;

}  // namespace sorn::context
