// The Windows Desktop Window Manager behind the title-bar seam, on a real
// (message-only) window.

#include "main/desktop_window_manager.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>

#include "main/title_bar_colors.h"
#include "os/error.h"

namespace sorn {
namespace {

TEST(WindowsDesktopWindowManager, RefreshKeepsTheWindowWhereItIsAndAGoneWindowFails) {
  DesktopWindowManager* manager = system_desktop_window_manager();
  ASSERT_NE(manager, nullptr);
  HWND hwnd = ::CreateWindowExW(0, L"STATIC", L"Sorn", 0, 10, 20, 300, 200, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  shell::Win32Window window{hwnd};
  RECT before, after;
  ::GetWindowRect(hwnd, &before);

  // A system that does not know an attribute refuses it; the window stays.
  for (const auto& setting : title_bar::attribute_settings) {
    (void)manager->set_attribute(window, setting.attribute, &setting.value, sizeof setting.value);
  }
  auto refreshed = manager->refresh_frame(window, title_bar::frame_refresh_flags);
  EXPECT_TRUE(refreshed) << refreshed.error();
  ::GetWindowRect(hwnd, &after);
  EXPECT_TRUE(::EqualRect(&before, &after));
  ::DestroyWindow(hwnd);

  auto gone = manager->refresh_frame(window, title_bar::frame_refresh_flags);
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), os::error_text(ERROR_INVALID_WINDOW_HANDLE));
}

}  // namespace
}  // namespace sorn
