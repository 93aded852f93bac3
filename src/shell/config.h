/*
 * Plain data for the whole application: the window list, security settings, the build's page
 * folder, packaging data and per-plug-in settings, all gathered under AppConfig. Every default
 * lives in a member initializer, so a default-constructed value already holds the shell's own
 * settings. Optional members tell "not set" apart from any real value. The packaging and plug-in
 * parts stay raw JSON and get no typed checks here.
 */
#pragma once
// The application's build-time configuration, as the shell reads it.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorn::shell {

enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };

struct Color {
  // Alpha starts at 255, so a default Color is opaque black, not transparent.
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct LogicalSize {
  double width = 0, height = 0;
};
struct LogicalPosition {
  double x = 0, y = 0;
};

struct WindowEffects {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
};

// An app page path ("index.html") or an external URL.
struct WindowUrl {
  // With both defaults, a window with no URL set opens the app page "index.html".
  enum class Kind { App, External } kind = Kind::App;
  std::string value = "index.html";
};

// One window's configuration. Defaults are the shell's own; a key that the
// program does not set keeps them.
struct WindowEntry {
  std::string label = "main";
  bool create = true;
  WindowUrl url;
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  // Four distinct states: unset, a bare flag, or a size.
  std::optional<std::variant<bool, LogicalSize>> prevent_overflow;
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  std::string title = "Sorn";
  bool fullscreen = false;
  bool focus = true, focusable = true;
  bool transparent = false, maximized = false;
  bool visible = true, decorations = true;
  bool always_on_bottom = false, always_on_top = false, visible_on_all_workspaces = false,
       content_protected = false, skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<LogicalPosition> traffic_light_position;
  bool hidden_title = false, accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier, additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffects> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false, browser_extensions_enabled = false, use_https_scheme = false;
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  // Exactly 16 bytes when present; no other length fits the type.
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
};

struct SecurityConfig {
  std::optional<std::string> csp;      // none
  std::optional<std::string> dev_csp;  // none
  bool freeze_prototype = false;
  bool asset_protocol_enabled = false;
  std::vector<std::string> asset_protocol_scope;
  bool isolation_pattern = false;
  std::map<std::string, std::string> headers;
  std::vector<std::string> capabilities;  // capability identifiers
};

struct BuildConfig {
  std::optional<std::string> frontend_dist;  // directory of the embedded pages
};

struct BundleConfig {
  std::vector<std::string> icon;  // icon files, for the packaging tool only
  // These start as empty JSON objects rather than JSON null, so code can index into them without
  // first testing for null.
  nlohmann::json rpm = nlohmann::json::object();
  nlohmann::json macos = nlohmann::json::object();
  nlohmann::json ios = nlohmann::json::object();
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  // GtkApp::run creates these in vector order, skipping the ones whose `create` is false.
  std::vector<WindowEntry> windows;
  bool with_global_page_interface = false;
  bool tray_icon = false;
  SecurityConfig security;
  BuildConfig build;
  BundleConfig bundle;
  // Keyed by plug-in name, and a std::map keeps the keys sorted.
  std::map<std::string, nlohmann::json> plugins;
};

}  // namespace sorn::shell
