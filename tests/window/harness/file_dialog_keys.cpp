/*
 * Drives a dialog through shell commands that run xdotool under timeout, so a stalled xdotool
 * cannot hold the test past the given seconds. find_window_by_title gives the window id that the
 * other two functions send keys to. Each step is a separate std::system call that counts as done
 * only when its exit status is zero, and a chain of steps stops at the first one that fails.
 */
#include "tests/window/harness/file_dialog_keys.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace sorn::window_test {
namespace {

// Single quotes around anything, for sh.
std::string quoted(const std::string& text) {
  std::string out = "'";
  // Each embedded single quote closes the quoting, adds an escaped quote and reopens it; for
  // example the text a'b comes out as 'a'\''b'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace

std::optional<unsigned long> find_window_by_title(const std::string& title,
                                                  std::chrono::seconds timeout) {
  // --name takes a pattern, so anchoring it with ^ and $ keeps a longer title that contains
  // `title` from matching; --sync keeps searching until a match appears, and timeout ends that
  // wait.
  const std::string command = "timeout " + std::to_string(timeout.count()) +
                              " xdotool search --sync --onlyvisible --name " +
                              quoted("^" + title + "$") + " 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> output(popen(command.c_str(), "r"), pclose);
  if (!output) return std::nullopt;
  std::array<char, 64> line{};
  // Only the first output line is read, so with several matches the first id printed is the
  // answer; no output at all, as when timeout ends the search, gives nothing.
  if (!std::fgets(line.data(), line.size(), output.get())) return std::nullopt;
  return std::strtoul(line.data(), nullptr, 10);
}

bool choose_in_file_dialog(unsigned long dialog, const std::filesystem::path& file,
                           const std::function<bool()>& answered) {
  const std::string window = std::to_string(dialog);
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Ctrl+L opens the location entry (or selects what it holds); the path
    // goes in as typed keys.
    bool sent = run("timeout 20 xdotool windowfocus --sync " + window) &&
                run("timeout 20 xdotool key --clearmodifiers ctrl+l") &&
                run("timeout 60 xdotool type --delay 20 " + quoted(file.string())) &&
                run("timeout 20 xdotool key Return");
    // A failed key step or an unanswered attempt goes on to the next attempt, up to five in all.
    if (sent && answered()) return true;
  }
  return false;
}

bool cancel_file_dialog(unsigned long dialog) {
  return run("timeout 20 xdotool windowfocus --sync " + std::to_string(dialog)) &&
         run("timeout 20 xdotool key Escape");
}

}  // namespace sorn::window_test
