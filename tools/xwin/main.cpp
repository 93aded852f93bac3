// xwin: the X11 steps of a headless run, for scripts.
//   xwin find TITLE [PID [TIMEOUT_SECONDS]]  prints the window's id once it shows
//   xwin shot WINDOW FILE.png                saves the window's pixels
//   xwin close WINDOW                        sends a close request (WM_DELETE_WINDOW)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "tools/xwin/png_file.h"
#include "tools/xwin/x_server.h"

namespace {

using sorn::xwin::WindowId;
using sorn::xwin::XServer;

// Exit status for a malformed command line; main prints the usage text whenever it comes back, and
// also for an unknown command.
constexpr int usage_error = 2;

int find(XServer& server, const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 3) return usage_error;
  std::optional<pid_t> pid;
  // std::stoi throws on text that is not a number; main's catch turns that into status 1 with the
  // exception's message.
  if (args.size() >= 2) pid = std::stoi(args[1]);
  // Without a third argument the wait is 30 seconds; `xwin find Sorn 1234 5` waits up to 5.
  const std::chrono::seconds timeout(args.size() == 3 ? std::stoi(args[2]) : 30);
  const auto window = server.find_window(args[0], pid, timeout);
  if (!window) {
    std::fprintf(stderr, "xwin: no window titled \"%s\" appeared\n", args[0].c_str());
    return 1;
  }
  std::printf("0x%lx\n", *window);
  return 0;
}

int shot(XServer& server, const std::vector<std::string>& args) {
  if (args.size() != 2) return usage_error;
  // Base 0 accepts the window id in hex with a 0x prefix, as find prints it, or in decimal.
  auto image = server.capture(std::stoul(args[0], nullptr, 0));
  if (!image) {
    std::fprintf(stderr, "xwin: %s\n", image.error().c_str());
    return 1;
  }
  if (auto written = sorn::xwin::write_png(*image, args[1]); !written) {
    std::fprintf(stderr, "xwin: %s\n", written.error().c_str());
    return 1;
  }
  return 0;
}

int close(XServer& server, const std::vector<std::string>& args) {
  if (args.size() != 1) return usage_error;
  if (auto sent = server.send_close_request(std::stoul(args[0], nullptr, 0)); !sent) {
    std::fprintf(stderr, "xwin: %s\n", sent.error().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Drops the program name and the command: for `xwin shot 0x1a out.png`, args is {0x1a, out.png}.
  // The min keeps the start inside argv when no command is given.
  const std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
  const std::string command = argc >= 2 ? argv[1] : "";
  // Stays usage_error when the command matches none of the three, so the usage text is printed.
  int status = usage_error;
  try {
    // The connection opens before the command is checked, so even an unknown command ends with
    // status 1 when DISPLAY is unset.
    XServer server;
    if (command == "find") status = find(server, args);
    if (command == "shot") status = shot(server, args);
    if (command == "close") status = close(server, args);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "xwin: %s\n", error.what());
    return 1;
  }
  if (status == usage_error) {
    std::fprintf(stderr,
                 "usage: xwin find TITLE [PID [TIMEOUT_SECONDS]]\n"
                 "       xwin shot WINDOW FILE.png\n"
                 "       xwin close WINDOW\n");
  }
  return status;
}
