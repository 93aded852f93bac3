/*
 * Builds the application context from default and from altered inputs and checks what it holds. It
 * covers the single main window's settings, product identity, bundle icons and package metadata.
 * It also checks the permission authority's catalogue and table, the embedded start page and the
 * injected page scripts. Inputs that cannot be built must give an error whose text names what
 * failed.
 */
#include "context/app_context.h"

#include <gtest/gtest.h>

namespace sorn::context {
namespace {

TEST(AppContext, MainWindowEntry) {
  auto context = build_app_context();
  ASSERT_TRUE(context) << context.error();
  const auto& windows = context->config.windows;
  // Exactly one window entry is configured, and the checks below pin every setting it carries.
  ASSERT_EQ(windows.size(), 1u);
  const shell::WindowEntry& main = windows[0];
  const std::string user_agent =
      "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/143.0.0.0 Safari/537.36 Edg/143.0.0.0";
  EXPECT_EQ(main.label, "main");
  EXPECT_FALSE(main.create);
  EXPECT_EQ(main.url.kind, shell::WindowUrl::Kind::App);
  EXPECT_EQ(main.url.value, "index.html");
  EXPECT_EQ(main.title, "Sorn");
  EXPECT_EQ(main.width, 1200);
  EXPECT_EQ(main.height, 800);
  EXPECT_EQ(main.min_width, 800);
  EXPECT_EQ(main.min_height, 600);
  // Maximum size and position are left unset; only the minimum size bounds the window.
  EXPECT_FALSE(main.max_width);
  EXPECT_FALSE(main.max_height);
  EXPECT_FALSE(main.x);
  EXPECT_FALSE(main.y);
  EXPECT_EQ(main.user_agent, user_agent);
  // Checking the length as well as the text catches a lost or extra character where the two string
  // literals are joined.
  EXPECT_EQ(main.user_agent->size(), 125u);
  // Red, green, blue and alpha; alpha 255 is fully opaque.
  EXPECT_EQ(main.background_color, (shell::Color{252, 251, 249, 255}));
  EXPECT_EQ(main.theme, shell::Theme::Light);
  EXPECT_TRUE(main.resizable && main.decorations && main.visible && main.focus);
  EXPECT_FALSE(main.fullscreen || main.maximized || main.always_on_top || main.skip_taskbar);
  EXPECT_FALSE(main.incognito);
  EXPECT_FALSE(main.devtools);
}

TEST(AppContext, IdentityPackageAndPlaces) {
  auto context = build_app_context();
  ASSERT_TRUE(context);
  const auto& config = context->config;
  EXPECT_EQ(config.product_name, "Sorn");
  EXPECT_EQ(config.version, "1.1.0");
  EXPECT_EQ(config.identifier, "org.sorn.desktop");
  EXPECT_TRUE(config.with_global_page_interface);
  EXPECT_FALSE(config.security.csp);
  EXPECT_EQ(config.security.capabilities, std::vector<std::string>{"main-capability"});
  EXPECT_EQ(config.bundle.icon,
            (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                      "icons/128x128@2x.png", "icons/icon.icns",
                                      "icons/icon.ico"}));
  const auto& package = context->package_info;
  EXPECT_EQ(package.name, "Sorn");
  // Version 1.1.0 with empty pre-release and build parts.
  EXPECT_EQ(package.version, (shell::SemVer{1, 1, 0, {}, {}}));
  EXPECT_EQ(package.authors, "Kavo Team");
  EXPECT_EQ(package.description, "SORN: Nimbrel Desktop Application");
  EXPECT_EQ(package.crate_name, "kavo-desktop");
  ASSERT_TRUE(context->default_window_icon);
  EXPECT_EQ(context->default_window_icon->width, 32u);
  // Four bytes per pixel, so with width 32 the 4096 bytes make 4096 / 4 / 32 = 32 rows.
  EXPECT_EQ(context->default_window_icon->rgba.size(), 4096u);
  ASSERT_NE(context->authority, nullptr);
  EXPECT_EQ(context->authority->catalogue().size(), 13u);
  // Same count as the allowed-commands test, so the authority holds the table built from the
  // catalogue.
  EXPECT_EQ(context->authority->table().allowed_commands.size(), 102u);
  EXPECT_FALSE(context->authority->table().has_app_entries);
  ASSERT_NE(context->assets.find("/index.html"), nullptr);
  // Only script 0 is checked for the __SORN__ marker; scripts 1 to 3 must each contain the early
  // return taken when host is missing.
  EXPECT_NE(context->page_scripts[0].find("__SORN__"), std::string_view::npos);
  for (std::size_t i = 1; i < 4; ++i) {
    EXPECT_NE(context->page_scripts[i].find("if (!host) return;"), std::string_view::npos) << i;
  }
}

TEST(AppContext, FaultsNameWhatFailed) {
  ContextInputs bad_version;
  // A version with only two components must be refused, with the error saying the package version
  // is invalid.
  bad_version.version = "1.1";
  auto context = build_app_context(bad_version);
  ASSERT_FALSE(context);
  EXPECT_NE(context.error().find("invalid package version"), std::string::npos);

  ContextInputs bad_pattern;
  // A loopback pattern with an unclosed group; the error must carry the pattern text so the bad
  // input can be found.
  bad_pattern.patterns.loopback_origin = "http://127.0.0.1:5001/(";
  context = build_app_context(bad_pattern);
  ASSERT_FALSE(context);
  EXPECT_NE(context.error().find("http://127.0.0.1:5001/("), std::string::npos);
}

}  // namespace
}  // namespace sorn::context
