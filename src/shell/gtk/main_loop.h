#pragma once
// The one way work reaches the GTK main loop from any thread.

#include <functional>

namespace sorn::shell::gtk {

// Runs `work` on the main loop: at once when the caller is the main loop's
// own thread, otherwise from an idle source. GLib owns the closure and frees
// it on the main loop's thread once it has run.
void post_to_main(std::function<void()> work);

}  // namespace sorn::shell::gtk
