#pragma once
// A connection to the X server named by DISPLAY and the few window operations
// that the window tests and the headless run need: find a program's window,
// measure it, ask it to close the way a window manager does, and read its
// pixels. Xlib stays inside the .cpp: its macros (None, Bool, Status) clash
// with other headers.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "result.h"

struct _XDisplay;

namespace sorn::xwin {

using WindowId = unsigned long;

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// Pixels row by row, three bytes (red, green, blue) each.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
};

// One image of _NET_WM_ICON: pixels row by row as 0xAARRGGBB, not premultiplied.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

class XServer {
 public:
  // Throws std::runtime_error when DISPLAY is unset or the server cannot be reached.
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // The first viewable window whose _NET_WM_NAME (or else WM_NAME) is `title`
  // and, when `pid` is given and the window carries _NET_WM_PID, of that process.
  std::optional<WindowId> find_window(const std::string& title, std::optional<pid_t> pid,
                                      std::chrono::milliseconds timeout);

  std::optional<WindowSize> size(WindowId window);

  // A WM_PROTOCOLS client message carrying WM_DELETE_WINDOW, as a window
  // manager sends when the user clicks the close button.
  Result<void> send_close_request(WindowId window);

  Result<RgbImage> capture(WindowId window);

  // The window's _NET_WM_ICON images, which the toolkit sets for a window
  // manager to show; empty when the window has none.
  std::vector<WindowIcon> icons(WindowId window);

 private:
  std::optional<WindowId> search(WindowId parent, const std::string& title,
                                 std::optional<pid_t> pid);

  _XDisplay* display_;
};

}  // namespace sorn::xwin
