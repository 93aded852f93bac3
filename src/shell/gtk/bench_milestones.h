#pragma once
// Benchmark builds only (SORN_BENCH_MILESTONES): when the first document a
// shell window shows has run its script, finished loading and painted,
// written to standard output the way the bare-engine floor program writes
// its own.

#include "shell/gtk/gtk_window.h"

namespace sorn::shell::gtk {

// Adds the milestone script and its message handler to the window's content
// manager and watches its web view's load. Call after the page scripts are
// installed and before the first load starts.
void watch_start_milestones(ShellWindow& window);

}  // namespace sorn::shell::gtk
