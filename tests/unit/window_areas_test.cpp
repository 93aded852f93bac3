// The app, window, webview, menu and tray areas: each answers from the
// calling page's window and application in the shape the page interface
// documents, and refuses plainly what it cannot do.

#include <gtest/gtest.h>

#include "shell/areas/app.h"
#include "shell/areas/unavailable.h"
#include "shell/areas/webview.h"
#include "shell/areas/window.h"
#include "support/area_call.h"
#include "support/fake_app.h"

namespace sorn::shell::areas {
namespace {

using test::AreaCall;
using test::call_area;
using test::err;
using test::ok;

// Builds a monitor 1080 high at horizontal offset x, whose work area starts 32 below the top and
// is 1048 high; a null name leaves the name unset.
Monitor monitor(const char* name, std::int64_t x, std::int64_t width, double scale) {
  Monitor m;
  if (name) m.name = name;
  m.position = {x, 0};
  m.size = {width, 1080};
  m.work_area_position = {x, 32};
  m.work_area_size = {width, 1048};
  m.scale_factor = scale;
  return m;
}

// The JSON the areas are expected to give for monitor() with the same arguments; a null name
// becomes JSON null, and the keys use camelCase such as workArea and scaleFactor.
nlohmann::json monitor_shape(const char* name, std::int64_t x, std::int64_t width, double scale) {
  return {{"name", name ? nlohmann::json(name) : nlohmann::json()},
          {"position", {{"x", x}, {"y", 0}}},
          {"size", {{"width", width}, {"height", 1080}}},
          {"workArea",
           {{"position", {{"x", x}, {"y", 32}}}, {"size", {{"width", width}, {"height", 1048}}}}},
          {"scaleFactor", scale}};
}

// The page's window is "main", the only created label, and answers a fixed state. The display has
// two monitors side by side, 1920 and 3840 wide, with the primary at index 1 and the cursor at
// 100,200.
class WindowAreasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app->created_labels = {"main"};
    window = std::make_shared<test::RecordingWindow>("", "main", app);
    WindowState state;
    state.title = "Sorn";
    state.inner_position = {10, 20};
    state.inner_size = {2400, 1600};
    state.outer_position = {8, 0};
    state.outer_size = {2404, 1622};
    state.scale_factor = 2;
    state.maximized = true;
    state.resizable = false;
    state.maximizable = false;
    state.theme = Theme::Light;
    state.current_monitor = monitor("Left", 0, 1920, 1);
    window->answers.state = state;
    window->answers.webview = WebviewState{{0, 0}, {2400, 1600}};
    app->display = DisplayState{{monitor("Left", 0, 1920, 1), monitor(nullptr, 1920, 3840, 2)},
                                1,
                                PhysicalPosition{100, 200}};
  }

  // Runs a command as a page in the window "main" would.
  nlohmann::json call(const Plugin& area, const std::string& command,
                      nlohmann::json args = nlohmann::json::object()) {
    return call_area(area, command, std::move(args), AreaCall{"main", WindowHandle(window)});
  }

  std::shared_ptr<test::FakeAppCore> app = std::make_shared<test::FakeAppCore>();
  std::shared_ptr<test::RecordingWindow> window;
  Plugin windows = window_area();
  Plugin webviews = webview_area();
};

// Commands for fields that SetUp leaves alone show what a default WindowState answers, such as
// is_decorated true and is_focused false.
TEST_F(WindowAreasTest, WindowQueriesAnswerTheWindowsState) {
  struct Case {
    const char* command;
    nlohmann::json answer;
  } cases[] = {
      {"title", "Sorn"},
      {"inner_position", {{"x", 10}, {"y", 20}}},
      {"inner_size", {{"width", 2400}, {"height", 1600}}},
      {"outer_position", {{"x", 8}, {"y", 0}}},
      {"outer_size", {{"width", 2404}, {"height", 1622}}},
      {"scale_factor", 2.0},
      {"is_fullscreen", false},
      {"is_minimized", false},
      {"is_maximized", true},
      {"is_focused", false},
      {"is_decorated", true},
      {"is_resizable", false},
      {"is_maximizable", false},
      {"is_minimizable", true},
      {"is_closable", true},
      {"is_visible", true},
      {"is_enabled", true},
      {"is_always_on_top", false},
      {"theme", "light"},
      {"current_monitor", monitor_shape("Left", 0, 1920, 1)},
      {"available_monitors",
       {monitor_shape("Left", 0, 1920, 1), monitor_shape(nullptr, 1920, 3840, 2)}},
      {"primary_monitor", monitor_shape(nullptr, 1920, 3840, 2)},
      {"cursor_position", {{"x", 100}, {"y", 200}}},
      {"get_all_windows", {"main"}},
  };
  for (const auto& c : cases) EXPECT_EQ(call(windows, c.command), ok(c.answer)) << c.command;
}

// A monitor holds its left and top edges but not its right and bottom ones: 1919,1079 is on Left,
// 1920 starts the second monitor, 5760 (1920 + 3840) is past its right edge and y 1080 lies below
// both.
TEST_F(WindowAreasTest, MonitorFromPointFindsTheMonitorThatHoldsThePoint) {
  struct Case {
    std::int64_t x, y;
    nlohmann::json answer;
  } cases[] = {
      {0, 0, monitor_shape("Left", 0, 1920, 1)},
      {1919, 1079, monitor_shape("Left", 0, 1920, 1)},
      {1920, 0, monitor_shape(nullptr, 1920, 3840, 2)},
      {5760, 0, nullptr},
      {-1, 10, nullptr},
      {10, 1080, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call(windows, "monitor_from_point", {{"x", c.x}, {"y", c.y}}), ok(c.answer))
        << c.x << "," << c.y;
  }
  // A fractional coordinate is refused with the accepted range, and a missing key is named in the
  // error.
  EXPECT_EQ(call(windows, "monitor_from_point", {{"x", 1.5}, {"y", 0}}),
            err("invalid args `x` for command `monitor_from_point`: expected a whole number from "
                "-1099511627776 to 1099511627776"));
  EXPECT_EQ(call(windows, "monitor_from_point", {{"x", 0}}),
            err("invalid args `y` for command `monitor_from_point`: missing required key y"));
}

// With no primary and no cursor known, the monitor queries answer null, but cursor_position is an
// error; a default WindowState has no current monitor. When the display or the window state fails,
// its message passes through unchanged.
TEST_F(WindowAreasTest, WhatTheSystemDoesNotKnowIsNullOrAPlainRefusal) {
  app->display = DisplayState{{monitor("Left", 0, 1920, 1)}, std::nullopt, std::nullopt};
  WindowState off_screen;
  window->answers.state = off_screen;
  EXPECT_EQ(call(windows, "primary_monitor"), ok(nullptr));
  EXPECT_EQ(call(windows, "current_monitor"), ok(nullptr));
  EXPECT_EQ(call(windows, "cursor_position"), err("the display has no mouse pointer"));

  app->display = make_error("no display is open");
  window->answers.state = make_error("the window `main` is closed");
  EXPECT_EQ(call(windows, "available_monitors"), err("no display is open"));
  EXPECT_EQ(call(windows, "title"), err("the window `main` is closed"));
}

// A successful toggle answers null and a refused one passes on the window's message; every call
// still reaches the window, so each toggle is counted twice.
TEST_F(WindowAreasTest, TogglesReachTheWindowAndPassOnItsRefusal) {
  EXPECT_EQ(call(windows, "internal_toggle_maximize"), ok(nullptr));
  EXPECT_EQ(call(webviews, "internal_toggle_devtools"), ok(nullptr));
  window->answers.toggle_maximize_error = "the window `main` cannot be maximized: it is not resizable";
  window->answers.toggle_devtools_error = "the developer tools are turned off for the web view `main`";
  EXPECT_EQ(call(windows, "internal_toggle_maximize"),
            err("the window `main` cannot be maximized: it is not resizable"));
  EXPECT_EQ(call(webviews, "internal_toggle_devtools"),
            err("the developer tools are turned off for the web view `main`"));
  auto calls = window->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "toggle_maximize"), 2);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "toggle_devtools"), 2);
}

// The webview queries report the webview's own offset and size, not the window's inner geometry;
// get_all_webviews pairs each label with its window's label.
TEST_F(WindowAreasTest, WebviewQueries) {
  window->answers.webview = WebviewState{{0, 24}, {1200, 776}};
  EXPECT_EQ(call(webviews, "webview_position"), ok({{"x", 0}, {"y", 24}}));
  EXPECT_EQ(call(webviews, "webview_size"), ok({{"width", 1200}, {"height", 776}}));
  EXPECT_EQ(call(webviews, "get_all_webviews"),
            ok(nlohmann::json::array({{{"label", "main"}, {"windowLabel", "main"}}})));
}

// Without an AreaCall there is no calling window, so even get_all_windows, which needs no window
// state, is refused with the full plugin command name.
TEST_F(WindowAreasTest, APageOutsideAShellWindowIsRefused) {
  for (const char* command : {"title", "get_all_windows", "internal_toggle_maximize"}) {
    EXPECT_EQ(call_area(windows, command),
              err(std::string("command `plugin:window|") + command +
                  "` must be called from a web-view window"));
  }
  EXPECT_EQ(call_area(webviews, "webview_size"),
            err("command `plugin:webview|webview_size` must be called from a web-view window"));
}

// A command an area does not know, including one that differs only in case, yields plain null
// rather than an error, and the window is never touched.
TEST_F(WindowAreasTest, CommandsTheAreasDoNotHaveAreLeftToTheShell) {
  EXPECT_EQ(call(windows, "set_title", {{"title", "x"}}), nullptr);
  EXPECT_EQ(call(windows, "Title"), nullptr);
  EXPECT_EQ(call(webviews, "print"), nullptr);
  EXPECT_TRUE(window->calls().empty());
}

// Answers come from the AppConfig and the build's version text; app_hide is not handled and yields
// null, while the listener commands refuse with a pointer to event.listen.
TEST(AppAreaTest, AnswersTheConfigurationAndTheShellsVersion) {
  AppConfig config;
  config.product_name = "Sorn";
  config.version = "1.1.0";
  config.identifier = "org.sorn.desktop";
  Plugin app = app_area(config);
  const std::string no_events =
      "the application raises no events of its own on this platform: listen to events with "
      "event.listen";
  struct Case {
    const char* command;
    nlohmann::json answer;
  } cases[] = {
      {"name", ok("Sorn")},
      {"version", ok("1.1.0")},
      {"identifier", ok("org.sorn.desktop")},
      {"sorn_version", ok(PROJECT_VERSION_TEXT)},
      {"bundle_type", ok(nullptr)},
      {"register_listener", err(no_events)},
      {"remove_listener", err(no_events)},
      {"app_hide", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(call_area(app, c.command), c.answer) << c.command;
}

// Every menu and tray command is refused with its own name in the message, whatever arguments it
// gets.
TEST(UnavailableAreasTest, MenuAndTrayCommandsSayThatSornHasNone) {
  Plugin menu = menu_area();
  Plugin tray = tray_area();
  for (const char* command : {"new", "append", "popup", "set_as_window_menu"}) {
    EXPECT_EQ(call_area(menu, command, {{"items", nlohmann::json::array()}}),
              err(std::string("the command plugin:menu|") + command +
                  " is not available: Sorn has no menus"));
  }
  for (const char* command : {"new", "set_icon", "get_by_id"}) {
    EXPECT_EQ(call_area(tray, command),
              err(std::string("the command plugin:tray|") + command +
                  " is not available: Sorn has no tray icon"));
  }
}

}  // namespace
}  // namespace sorn::shell::areas
