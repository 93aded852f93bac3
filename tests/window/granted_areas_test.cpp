// The shell's own areas as a backend page at 127.0.0.1:5001 reaches them in
// the real web view: granted queries answer from the real window, the
// application and the screen; a command outside the grants is refused;
// images travel to the program and back unchanged.

#include <png.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "context/app_context.h"
#include "tests/window/harness/probe_page_test.h"

namespace sorn::window_test {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes in binary mode; these bytes are what the page later hands to
// `plugin:image|from_bytes`.
std::vector<std::uint8_t> file_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Decodes the PNG with libpng's simplified API into packed 8-bit RGBA, giving the reference pixels
// that the page's `from_bytes` decode must match byte for byte.
std::vector<std::uint8_t> decoded_rgba(const fs::path& png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function that
  // returns a value; a failure is reported and the decode still runs.
  EXPECT_TRUE(png_image_begin_read_from_file(&image, png.c_str())) << image.message;
  // The output format must be set after the header is read and before the size is computed,
  // because PNG_IMAGE_SIZE depends on it.
  image.format = PNG_FORMAT_RGBA;
  // Width times height times four bytes; a 32 x 32 icon gives 4096 bytes.
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows are packed, and the null background and colormap leave alpha
  // untouched.
  EXPECT_TRUE(png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) << image.message;
  return rgba;
}

// The granted commands of the shell's own areas; the plug-ins' open dialogs.
std::vector<std::string> granted_shell_commands() {
  // Builds the application context only to read which commands its authority table grants.
  auto context = context::build_app_context();
  EXPECT_TRUE(context) << context.error();
  std::vector<std::string> names;
  // On failure the list stays empty, so the count assertion in the test fails rather than passing
  // vacuously.
  if (!context) return names;
  // Keeps every granted command except those under the dialog, fs and shell plug-in prefixes.
  for (const auto& [name, entries] : context->authority->table().allowed_commands) {
    if (!name.starts_with("plugin:dialog|") && !name.starts_with("plugin:fs|") &&
        !name.starts_with("plugin:shell|")) {
      names.push_back(name);
    }
  }
  return names;
}

// Runs in the backend page: every call's outcome, {ok} or {err}, by name;
// then the outcome of each of `every` called with no arguments.
std::string areas_page(const std::vector<std::uint8_t>& icon_png,
                       const std::vector<std::string>& every) {
  // Both arrays enter the script as JSON literals; a byte vector dumps as an array of numbers,
  // which the page passes as `bytes` to `from_bytes`.
  return test_page("const ICON_PNG = " + nlohmann::json(icon_png).dump() + ";\nconst EVERY = " +
                   nlohmann::json(every).dump() + ";\n" + R"JS(
(async () => {
  const invoke = window.__SORN__.core.invoke;
  const call = (cmd, args) => outcome(invoke(cmd, args));
  const r = {};
  for (const q of ['title', 'inner_size', 'outer_size', 'inner_position', 'scale_factor',
                   'is_resizable', 'is_decorated', 'is_visible', 'is_enabled', 'is_closable',
                   'is_fullscreen', 'is_minimized', 'is_always_on_top', 'theme',
                   'current_monitor', 'primary_monitor', 'available_monitors',
                   'cursor_position', 'get_all_windows']) {
    r['window.' + q] = await call('plugin:window|' + q, {});
  }
  r['window.monitor_from_point'] = await call('plugin:window|monitor_from_point', { x: 10, y: 10 });
  r['window.set_title'] = await call('plugin:window|set_title', { title: 'x' });
  for (const q of ['get_all_webviews', 'webview_size', 'webview_position', 'internal_toggle_devtools']) {
    r['webview.' + q] = await call('plugin:webview|' + q, {});
  }
  for (const q of ['name', 'version', 'identifier', 'sorn_version', 'bundle_type']) {
    r['app.' + q] = await call('plugin:app|' + q, {});
  }
  r['path.app_data'] = await call('plugin:path|resolve_directory', { directory: 'app_data', path: 'books' });
  r['path.join'] = await call('plugin:path|join', { paths: ['/a', 'b', '../c'] });
  r['menu.new'] = await call('plugin:menu|new', {});
  r['tray.new'] = await call('plugin:tray|new', {});

  const pixels = [255, 0, 0, 255, 0, 255, 0, 128];
  const made = await call('plugin:image|new', { rgba: pixels, width: 2, height: 1 });
  r['image.new'] = made;
  r['image.new.rgba'] = await call('plugin:image|rgba', { rid: made.ok });
  r['image.new.size'] = await call('plugin:image|size', { rid: made.ok });
  const decoded = await call('plugin:image|from_bytes', { bytes: ICON_PNG });
  r['image.from_bytes.size'] = await call('plugin:image|size', { rid: decoded.ok });
  r['image.from_bytes.rgba'] = await call('plugin:image|rgba', { rid: decoded.ok });
  r['resources.close'] = await call('plugin:resources|close', { rid: made.ok });
  r['image.closed.size'] = await call('plugin:image|size', { rid: made.ok });
  r['image.from_path'] = await call('plugin:image|from_path', { path: '/etc/hostname' });
  const every = {};
  for (const name of EVERY) every[name] = await call(name, {});
  await report('areas', { results: r, every });
})();
)JS");
}

// The harness supplies the backend server, the temp directory, the probe launch and the page's
// reports.
class GrantedAreasTest : public ProbePageTest {};

TEST_F(GrantedAreasTest, BackendPageReachesTheShellsAreasInTheRealWindow) {
  const fs::path icon = SORN_ICON_32;
  const auto every = granted_shell_commands();
  // The list of granted commands is computed in the test process and baked into the page, so page
  // and test check the same set.
  server().serve("/areas.html", areas_page(file_bytes(icon), every));
  // Passed to the probe as XDG_DATA_HOME so that the app_data directory resolves under the test's
  // own temp directory.
  const fs::path data_home = temp_dir() / "data";
  launch_probe({{"PROBE_NAVIGATE", backend_url("/areas.html")},
                {"XDG_DATA_HOME", data_home.string()}});
  // Not const: a missing entry reads as null and fails its check.
  nlohmann::json report = page_report("areas");
  // A reference into the mutable report; indexing a missing key inserts null, which then fails its
  // comparison.
  nlohmann::json& r = report["results"];
  // Both helpers mirror the single-key {ok} or {err} objects the page records for each call.
  auto ok = [](nlohmann::json value) { return nlohmann::json{{"ok", std::move(value)}}; };
  auto err = [](const std::string& text) { return nlohmann::json{{"err", text}}; };

  // The real window: its configuration as GTK holds it, under Xvfb at scale 1.
  EXPECT_EQ(r["window.title"], ok("Sorn"));
  // Inner and outer size agree, so the window's outer size adds nothing to its inner 1200 x 800.
  EXPECT_EQ(r["window.inner_size"], ok({{"width", 1200}, {"height", 800}}));
  EXPECT_EQ(r["window.outer_size"], ok({{"width", 1200}, {"height", 800}}));
  EXPECT_EQ(r["window.scale_factor"], ok(1.0));
  for (const char* flag : {"window.is_resizable", "window.is_decorated", "window.is_visible",
                           "window.is_enabled", "window.is_closable"}) {
    EXPECT_EQ(r[flag], ok(true)) << flag;
  }
  for (const char* flag : {"window.is_fullscreen", "window.is_minimized", "window.is_always_on_top"}) {
    EXPECT_EQ(r[flag], ok(false)) << flag;
  }
  EXPECT_EQ(r["window.theme"], ok("light"));
  // Only the presence of a coordinate is checked, since where the window sits is not fixed by the
  // test.
  EXPECT_TRUE(r["window.inner_position"]["ok"].contains("x")) << r["window.inner_position"];
  EXPECT_TRUE(r["window.cursor_position"]["ok"].contains("y")) << r["window.cursor_position"];
  // Exactly one window, labelled `main`.
  EXPECT_EQ(r["window.get_all_windows"], ok({"main"}));

  // The screen: the Xvfb of the test script is one 1920 x 1080 monitor.
  const nlohmann::json screen = {{"width", 1920}, {"height", 1080}};
  // Fatal here because the next lines index the first monitor.
  ASSERT_TRUE(r["window.available_monitors"].contains("ok")) << r["window.available_monitors"];
  ASSERT_EQ(r["window.available_monitors"]["ok"].size(), 1u) << r["window.available_monitors"];
  const nlohmann::json& only = r["window.available_monitors"]["ok"][0];
  EXPECT_EQ(only["size"], screen) << only;
  EXPECT_EQ(only["scaleFactor"], 1.0) << only;
  // With one monitor, the current monitor, the one under the point (10, 10) and the primary
  // monitor must all equal it.
  EXPECT_EQ(r["window.current_monitor"], ok(only));
  EXPECT_EQ(r["window.monitor_from_point"], ok(only));
  EXPECT_EQ(r["window.primary_monitor"], ok(only));

  // `set_title` is absent from the grants, so the ACL refuses it instead of the command running.
  EXPECT_EQ(r["window.set_title"], err("Command plugin:window|set_title not allowed by ACL"));

  EXPECT_EQ(r["webview.get_all_webviews"],
            ok(nlohmann::json::array({{{"label", "main"}, {"windowLabel", "main"}}})));
  EXPECT_EQ(r["webview.webview_size"], ok({{"width", 1200}, {"height", 800}}));
  EXPECT_EQ(r["webview.webview_position"], ok({{"x", 0}, {"y", 0}}));
  // The command is granted, yet it refuses with the web view's own reason.
  EXPECT_EQ(r["webview.internal_toggle_devtools"],
            err("the developer tools are turned off for the web view `main`"));

  EXPECT_EQ(r["app.name"], ok("Sorn"));
  EXPECT_EQ(r["app.version"], ok(PROJECT_VERSION_TEXT));
  EXPECT_EQ(r["app.identifier"], ok("org.sorn.desktop"));
  EXPECT_EQ(r["app.sorn_version"], ok(PROJECT_VERSION_TEXT));
  // The bundle type answers null rather than an error.
  EXPECT_EQ(r["app.bundle_type"], ok(nullptr));

  // XDG_DATA_HOME, then the identifier, then the requested subpath `books`.
  EXPECT_EQ(r["path.app_data"], ok((data_home / "org.sorn.desktop" / "books").string()));
  // The segments join to /a/b/../c, and the `..` removes `b`, leaving /a/c.
  EXPECT_EQ(r["path.join"], ok("/a/c"));
  EXPECT_EQ(r["menu.new"], err("the command plugin:menu|new is not available: Sorn has no menus"));
  EXPECT_EQ(r["tray.new"], err("the command plugin:tray|new is not available: Sorn has no tray icon"));

  // Images: made from pixels and from a PNG file's bytes, read back, closed.
  EXPECT_TRUE(r["image.new"]["ok"].is_number_unsigned()) << r["image.new"];
  // The pixels travel back unchanged, including the half-transparent alpha of 128 in the second
  // pixel.
  EXPECT_EQ(r["image.new.rgba"], ok({255, 0, 0, 255, 0, 255, 0, 128}));
  EXPECT_EQ(r["image.new.size"], ok({{"width", 2}, {"height", 1}}));
  // The size comes from the icon's PNG header.
  EXPECT_EQ(r["image.from_bytes.size"], ok({{"width", 32}, {"height", 32}}));
  // The shell's decode of the bytes must equal libpng's decode of the same file.
  EXPECT_EQ(r["image.from_bytes.rgba"], ok(decoded_rgba(icon)));
  EXPECT_EQ(r["resources.close"], ok(nullptr));
  // Closing the resource frees its id, so a later lookup names that same id in its refusal.
  EXPECT_EQ(r["image.closed.size"],
            err("the page holds no image with the id " + r["image.new"]["ok"].dump()));
  // Reading an image by path is held to the file-system scope.
  EXPECT_EQ(r["image.from_path"],
            err("access to `/etc/hostname` is not allowed: it is outside the file-system scope"));

  // Every granted command of the shell's areas exists: called with no
  // arguments it answers, or refuses with a text of its own.
  ASSERT_EQ(every.size(), 88u);
  for (const auto& name : every) {
    nlohmann::json& outcome = report["every"][name];
    ASSERT_TRUE(outcome.is_object()) << name;
    // An answer passes; a refusal passes unless it says the command is unknown or ungranted.
    if (!outcome.contains("err")) continue;
    EXPECT_NE(outcome["err"], "Command " + name + " not found") << name;
    EXPECT_NE(outcome["err"], "Command " + name + " not allowed by ACL") << name;
  }
}

}  // namespace
}  // namespace sorn::window_test
