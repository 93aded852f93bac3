// The main window's look: the light theme, the title-bar colours through the
// Desktop Window Manager on a (fake) Win32 window, and the window icon.

#include "main/window_appearance.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "main/title_bar_colors.h"
#include "support/fake_app.h"
#include "support/stderr_capture.h"

namespace sorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One call of the window manager: an attribute with the bytes it was given,
// or the frame refresh with its flags.
struct WindowManagerCall {
  // Part of equality, so each expected call also checks that it reached the fake handle;
  // operator<< leaves it out.
  void* hwnd;
  std::string what;  // "attribute" or "refresh"
  std::uint32_t number;  // the attribute, or the flags
  Bytes bytes;
  bool operator==(const WindowManagerCall&) const = default;
};

// Lets gtest print calls on a mismatch; each byte goes through int{byte} because a uint8_t would
// otherwise stream as a character.
std::ostream& operator<<(std::ostream& out, const WindowManagerCall& call) {
  out << call.what << " " << call.number << " [";
  for (auto byte : call.bytes) out << " " << int{byte};
  return out << " ]";
}

// Stands in for the window manager: it records each call in order and answers every call with the
// same result, an error when error is non-empty and success otherwise.
class RecordingWindowManager : public DesktopWindowManager {
 public:
  std::string error;  // every call fails with it when set
  std::vector<WindowManagerCall> calls;

  Result<void> set_attribute(shell::Win32Window window, std::uint32_t attribute, const void* value,
                             std::uint32_t size) override {
    // Copies size bytes from value at the time of the call, so the record stays valid after the
    // caller's buffer is gone.
    const auto* first = static_cast<const std::uint8_t*>(value);
    calls.push_back({window.hwnd, "attribute", attribute, Bytes(first, first + size)});
    return answer();
  }
  Result<void> refresh_frame(shell::Win32Window window, std::uint32_t flags) override {
    calls.push_back({window.hwnd, "refresh", flags, {}});
    return answer();
  }

 private:
  Result<void> answer() const {
    if (!error.empty()) return make_error(error);
    return {};
  }
};

// The tests only compare this value with what the recording window manager received.
void* const fake_hwnd = reinterpret_cast<void*>(std::uintptr_t{0x5A17});

// A COLORREF as Windows reads it from memory: red, green, blue, then zero.
Bytes colorref_bytes(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return {red, green, blue, 0};
}

// Copies the value's bytes in the machine's byte order; on a little-endian machine 0xF9FBFC gives
// FC FB F9 00, which equals colorref_bytes(0xFC, 0xFB, 0xF9).
Bytes bytes_of(std::uint32_t value) {
  Bytes bytes(4);
  std::memcpy(bytes.data(), &value, 4);
  return bytes;
}

// Vector equality is ordered, so this fixes the sequence: attribute 20 with four zero bytes, then
// 35, 36 and 34 with the caption, text and border colours, then one refresh with flags 0x37.
const std::vector<WindowManagerCall> expected_win32_calls = {
    {fake_hwnd, "attribute", 20, {0, 0, 0, 0}},
    {fake_hwnd, "attribute", 35, colorref_bytes(0xFC, 0xFB, 0xF9)},
    {fake_hwnd, "attribute", 36, colorref_bytes(0x5E, 0x32, 0x54)},
    {fake_hwnd, "attribute", 34, colorref_bytes(0xE7, 0xE5, 0xE4)},
    {fake_hwnd, "refresh", 0x37, {}},
};

// The recorder stands in for the shell window, and the stderr capture lets tests check that
// nothing was printed.
class TitleBarColors : public testing::Test {
 protected:
  std::shared_ptr<test::RecordingWindow> recorder = std::make_shared<test::RecordingWindow>();
  shell::WindowHandle window{recorder};
  RecordingWindowManager window_manager;
  test::StderrCapture stderr_capture;
};

// The theme is set before the native window is asked for, and only then do the window manager
// calls follow.
TEST_F(TitleBarColors, Win32WindowGetsLightThemeFourAttributesThenTheFrameRefresh) {
  recorder->answers.native = shell::NativeWindow{shell::Win32Window{fake_hwnd}};
  apply_title_bar_colors(window, &window_manager);
  EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"set_theme light", "native_window"}));
  EXPECT_EQ(window_manager.calls, expected_win32_calls);
}

// Every failure is ignored: each later step still runs, and nothing is written.
TEST_F(TitleBarColors, FailingThemeAndWindowManagerCallsStopNothing) {
  recorder->answers.native = shell::NativeWindow{shell::Win32Window{fake_hwnd}};
  recorder->answers.theme_error = "no theme here";
  window_manager.error = "attribute not supported";
  apply_title_bar_colors(window, &window_manager);
  EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"set_theme light", "native_window"}));
  EXPECT_EQ(window_manager.calls, expected_win32_calls);
  EXPECT_EQ(stderr_capture.text(), "");
}

// Each answer gets a fresh recording window, while the window manager is shared, so its empty call
// list covers all three answers: an X11 window, a Wayland window and an error.
TEST_F(TitleBarColors, StopsAfterTheThemeWithoutAWin32Handle) {
  const std::vector<Result<shell::NativeWindow>> answers = {
      shell::NativeWindow{shell::X11Window{0x400001}},
      shell::NativeWindow{shell::WaylandWindow{fake_hwnd}},
      make_error("the window has no native window"),
  };
  for (const auto& native : answers) {
    auto other = std::make_shared<test::RecordingWindow>();
    other->answers.native = native;
    apply_title_bar_colors(shell::WindowHandle(other), &window_manager);
    EXPECT_EQ(other->calls(), (std::vector<std::string>{"set_theme light", "native_window"}));
  }
  EXPECT_TRUE(window_manager.calls.empty());
  EXPECT_EQ(stderr_capture.text(), "");
}

// With no window manager, the handle is still fetched, and the call has nothing else to do after
// that.
TEST_F(TitleBarColors, Win32HandleWithoutAWindowManagerStopsAfterTheHandle) {
  recorder->answers.native = shell::NativeWindow{shell::Win32Window{fake_hwnd}};
  apply_title_bar_colors(window, nullptr);
  EXPECT_EQ(recorder->calls(), (std::vector<std::string>{"set_theme light", "native_window"}));
}

struct ColourCase {
  const char* name;
  std::uint32_t attribute;
  std::uint32_t colorref;
  // In the order the colour is written, so rgb[0] is red.
  std::array<std::uint8_t, 3> rgb;  // as the colour is written, #RRGGBB
};

// Red and blue not swapped: the low byte is red.
TEST(TitleBarColourValues, AreColorrefsOfTheProgramsColours) {
  const ColourCase cases[] = {
      {"caption", title_bar::caption_color, 0xF9FBFC, {0xFC, 0xFB, 0xF9}},
      {"text", title_bar::text_color, 0x54325E, {0x5E, 0x32, 0x54}},
      {"border", title_bar::border_color, 0xE4E5E7, {0xE7, 0xE5, 0xE4}},
  };
  // Finds the setting for the attribute, then checks both its numeric value and that its bytes in
  // memory read red, green, blue, zero.
  for (const auto& c : cases) {
    const auto* setting = std::find_if(
        title_bar::attribute_settings.begin(), title_bar::attribute_settings.end(),
        [&](const auto& s) { return s.attribute == c.attribute; });
    ASSERT_NE(setting, title_bar::attribute_settings.end()) << c.name;
    EXPECT_EQ(setting->value, c.colorref) << c.name;
    EXPECT_EQ(bytes_of(setting->value), colorref_bytes(c.rgb[0], c.rgb[1], c.rgb[2])) << c.name;
  }
}

// Ties the caption colour to the main window's background entry; ASSERT_TRUE stops the test if
// that entry has no background colour.
TEST(TitleBarColourValues, CaptionIsTheConfiguredBackgroundColour) {
  const auto background = context::main_window_entry().background_color;
  ASSERT_TRUE(background);
  EXPECT_EQ(bytes_of(title_bar::caption_colorref),
            colorref_bytes(background->red, background->green, background->blue));
}

// The window is bound to the fake app, so reapply_window_icon can reach
// app_context.default_window_icon through it.
class ReapplyWindowIcon : public testing::Test {
 protected:
  std::shared_ptr<test::FakeAppCore> app = std::make_shared<test::FakeAppCore>();
  std::shared_ptr<test::RecordingWindow> recorder =
      std::make_shared<test::RecordingWindow>("", "main", app);
  shell::WindowHandle window{recorder};
  test::StderrCapture stderr_capture;
};

// 2 by 3 RGBA pixels take 24 bytes, with byte i set to i*7 truncated to 8 bits (i = 37 gives 259,
// stored as 3); zeroing them after the call leaves these values only in a copy.
TEST_F(ReapplyWindowIcon, SetsACopyOfTheDefaultIcon) {
  std::vector<std::uint8_t> pixels(2 * 3 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7);
  app->app_context.default_window_icon = shell::IconView{pixels, 2, 3};

  reapply_window_icon(window);
  pixels.assign(pixels.size(), 0);  // the window keeps its own copy

  ASSERT_EQ(recorder->icons().size(), 1u);
  const shell::Icon icon = recorder->icons()[0];
  EXPECT_EQ(icon.width, 2u);
  EXPECT_EQ(icon.height, 3u);
  ASSERT_EQ(icon.rgba.size(), 24u);
  for (std::size_t i = 0; i < icon.rgba.size(); ++i) EXPECT_EQ(icon.rgba[i], i * 7 % 256);
}

// The first call runs with no default icon; the second gives 10 bytes where 2 by 3 RGBA needs 24.
// Neither reaches the window, and neither prints anything.
TEST_F(ReapplyWindowIcon, DoesNothingWithoutAnIconOrWithOneThatDoesNotConvert) {
  reapply_window_icon(window);
  const std::vector<std::uint8_t> short_pixels(10);
  app->app_context.default_window_icon = shell::IconView{short_pixels, 2, 3};
  reapply_window_icon(window);
  EXPECT_TRUE(recorder->calls().empty());
  EXPECT_EQ(stderr_capture.text(), "");
}

// The set_icon call is made exactly once, and its error is not printed.
TEST_F(ReapplyWindowIcon, ARefusedIconIsSilent) {
  const std::vector<std::uint8_t> pixels(4, 0xFF);
  app->app_context.default_window_icon = shell::IconView{pixels, 1, 1};
  recorder->answers.icon_error = "the window `main` is closed";
  reapply_window_icon(window);
  EXPECT_EQ(recorder->calls(), std::vector<std::string>{"set_icon"});
  EXPECT_EQ(stderr_capture.text(), "");
}

}  // namespace
}  // namespace sorn
