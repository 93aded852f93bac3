/*
 * Assembles the shell's application context from values fixed at build time: the product
 * configuration with its one main window, the embedded pages and window icon, package information
 * parsed from the version text, and the runtime authority. The permission catalogue is built
 * first, lent to build_allowed_command_table to resolve the grants, and only then moved into the
 * authority together with the table. Either step can fail; a failure ends the build with a message
 * and no partial context.
 */
#include "context/app_context.h"

#include "context/embedded/embedded_assets.h"
#include "context/embedded/window_icon.h"
#include "context/permission_catalogue.h"
#include "shell/page_scripts.h"

namespace sorn::context {

shell::WindowEntry main_window_entry() {
  shell::WindowEntry main;
  main.label = main_window_label;
  // The window opens the app's own index.html from the embedded assets, not the backend's URL.
  main.url = shell::WindowUrl{shell::WindowUrl::Kind::App, "index.html"};
  main.user_agent =
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/143.0.0.0 Safari/537.36 Edg/143.0.0.0";
  main.title = "Sorn";
  main.create = false;  // set-up creates it
  main.width = 1200;
  main.height = 800;
  main.min_width = 800;
  main.min_height = 600;
  main.theme = shell::Theme::Light;
  // An RGBA colour whose alpha of 255 makes the background fully opaque.
  main.background_color = shell::Color{252, 251, 249, 255};
  return main;
}

Result<shell::AppContext> build_app_context(const ContextInputs& inputs) {
  shell::AppContext context;

  shell::AppConfig& config = context.config;
  config.product_name = "Sorn";
  config.version = app_version;
  config.identifier = "org.sorn.desktop";
  config.security.capabilities = {"main-capability"};
  config.windows = {main_window_entry()};
  config.with_global_page_interface = true;
  config.build.frontend_dist = "frontend/";
  config.bundle.icon = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                        "icons/icon.icns", "icons/icon.ico"};

  context.assets = embedded_assets;

  // inputs.version defaults to app_version; text that is not a semantic version fails the whole
  // build here.
  auto version = shell::parse_semver(inputs.version);
  if (!version) return make_error("invalid package version: " + version.error());
  context.package_info = shell::PackageInfo{"Sorn", std::move(*version), "Kavo Team",
                                            "SORN: Nimbrel Desktop Application", "kavo-desktop"};

  // The table must be built while the catalogue is still held here, since the catalogue is moved
  // into the authority on the next lines.
  shell::PermissionCatalogue catalogue = build_permission_catalogue();
  auto table = build_allowed_command_table(catalogue, inputs.patterns);
  if (!table) return make_error(table.error());
  context.authority = shell::runtime_authority_new(std::move(catalogue), std::move(*table));

  context.default_window_icon = default_window_icon;
  // One page script for the core and for each of the three plug-ins, the same four groups the
  // catalogue describes.
  context.page_scripts = {shell::page_scripts::core, shell::page_scripts::dialog,
                          shell::page_scripts::fs, shell::page_scripts::shell};
  return context;
}

}  // namespace sorn::context
