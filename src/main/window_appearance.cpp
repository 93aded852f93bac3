/*
 * Sets the main window's look through two helpers that report nothing. One asks for the light
 * theme and then, only for a native Win32 window with a window manager given, writes each
 * title-bar attribute and refreshes the frame. The other sets the application's default icon
 * again.
 */
#include "main/window_appearance.h"

#include <variant>

#include "main/title_bar_colors.h"
#include "shell/application.h"

namespace sorn {

// Each value goes to the window manager with its own size, which must be the four bytes these
// attributes take.
static_assert(sizeof(title_bar::AttributeSetting::value) == 4);

void apply_title_bar_colors(const shell::WindowHandle& window,
                            DesktopWindowManager* window_manager) {
  (void)window.set_theme(shell::Theme::Light);

  auto native = window.native_window();
  if (!native) return;
  // Any other kind of native window, or no manager, leaves the title bar as the theme made it.
  const auto* win32 = std::get_if<shell::Win32Window>(&*native);
  if (win32 == nullptr || window_manager == nullptr) return;

  // An attribute that this Windows version does not know fails alone.
  for (const auto& setting : title_bar::attribute_settings) {
    (void)window_manager->set_attribute(*win32, setting.attribute, &setting.value,
                                        sizeof setting.value);
  }
  (void)window_manager->refresh_frame(*win32, title_bar::frame_refresh_flags);
}

void reapply_window_icon(const shell::WindowHandle& window) {
  const auto app = window.app_handle();
  if (!app) return;
  const auto icon = app->default_window_icon();
  if (!icon) return;
  // The icon is rebuilt from its RGBA pixels; if that fails, the window keeps its current icon.
  auto pixels = shell::Icon::from_rgba(icon->rgba, icon->width, icon->height);
  if (!pixels) return;
  (void)window.set_icon(std::move(*pixels));
}

}  // namespace sorn
