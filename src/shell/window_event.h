#pragma once

#include <functional>

namespace sorn::shell {

class WindowHandle;

struct WindowEvent {
  enum class Kind {
    CloseRequested,  // the user or the window manager asks to close
    Destroyed,
    Focused,
    Unfocused,
    Resized,
    Moved,
  };
  Kind kind;
};

// Sees every event of every shell window on the main thread, close requests
// before the shell closes the window.
using WindowEventListener = std::function<void(const WindowHandle&, const WindowEvent&)>;

}  // namespace sorn::shell
