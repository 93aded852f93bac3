// Systems other than Windows have no Desktop Window Manager, and their
// windows never have a Win32 handle.
#include "main/desktop_window_manager.h"

namespace sorn {

DesktopWindowManager* system_desktop_window_manager() { return nullptr; }

}  // namespace sorn
