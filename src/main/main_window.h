#pragma once
// The main window and the rule for pages that ask for new windows.

#include <string_view>
#include <vector>

#include "shell/application.h"
#include "shell/window_handle.h"

namespace sorn {

// The first entry whose label is exactly the main window's label, or nothing.
const shell::WindowEntry* find_main_window_entry(const std::vector<shell::WindowEntry>& windows);

// Builds the main window from the first window entry labelled exactly with
// the main window's label; stops the program with "missing main window
// config" without one.
Result<shell::WindowHandle> create_main_window(shell::ApplicationHandle& app);

// Local backend addresses and every non-web scheme stay with the web view;
// any other web address is left to the default browser.
bool stays_in_web_view(std::string_view url);

// The new-window handler: opens other web addresses with the system's
// default handler and refuses them in the web view.
shell::NewWindowDecision new_window_handler(const shell::ApplicationHandle& app,
                                            const std::string& url);

}  // namespace sorn
