#pragma once
// Everything the shell needs from the program that is fixed when the program
// is built, handed whole to the shell's run and kept unchanged.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/acl/authority.h"
#include "shell/assets.h"
#include "shell/config.h"
#include "shell/icon.h"
#include "shell/semver.h"

namespace sorn::shell {

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct AppContext {
  AppConfig config;
  PackageInfo package_info;
  std::optional<IconView> default_window_icon;
  std::shared_ptr<const PermissionAuthority> authority;
  EmbeddedAssetTable assets;
  // The shell's own page interface first, then the plug-ins' in the order
  // the plug-ins were added.
  std::array<std::string_view, 4> page_scripts;
};

}  // namespace sorn::shell
