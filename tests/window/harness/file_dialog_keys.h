#pragma once
// Drives a GTK file dialog the way a user would, with keys sent through
// xdotool (XTEST): the dialog must be on screen, found by its X window id.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace sorn::window_test {

// The id of the first visible window titled exactly `title`, waiting up to
// `timeout` for it.
std::optional<unsigned long> find_window_by_title(const std::string& title,
                                                  std::chrono::seconds timeout);

// Types `file` into the dialog's location entry and confirms it, until
// `answered` (which waits a while for the sign that the dialog closed with
// the file) holds: keys that reach a dialog still setting itself up are
// lost, so they are sent again. False when no attempt was answered.
bool choose_in_file_dialog(unsigned long dialog, const std::filesystem::path& file,
                           const std::function<bool()>& answered);

// Presses Escape in the dialog.
bool cancel_file_dialog(unsigned long dialog);

}  // namespace sorn::window_test
