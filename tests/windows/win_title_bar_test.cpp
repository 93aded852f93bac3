// The Desktop Window Manager calls, on a real (message-only) window.

#include "main/windows/dwm_title_bar.h"

#include <windows.h>

#include <gtest/gtest.h>

namespace sorn::windows {
namespace {

TEST(DwmTitleBar, RefreshKeepsTheWindowWhereItIsAndBadHandlesFail) {
  HWND window = ::CreateWindowExW(0, L"STATIC", L"Sorn", 0, 10, 20, 300, 200, HWND_MESSAGE,
                                  nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  RECT before, after;
  ::GetWindowRect(window, &before);

  // The attribute calls may be refused by a system that does not know them;
  // they must not disturb the window.
  (void)set_dword_attribute(window, 20, 0);
  (void)set_dword_attribute(window, 35, 0xF9FBFC);
  EXPECT_TRUE(refresh_frame(window, 0x37));

  ::GetWindowRect(window, &after);
  EXPECT_TRUE(::EqualRect(&before, &after));
  ::DestroyWindow(window);

  // A window that is gone: the frame refresh fails (the attribute call may
  // not look at the handle at all on some systems).
  EXPECT_FALSE(refresh_frame(window, 0x37));
}

}  // namespace
}  // namespace sorn::windows
