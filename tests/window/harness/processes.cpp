/*
 * Reads process facts from /proc: the state, parent and group from each stat file, and the
 * NUL-separated command line. children_of and descendants_of each take one snapshot of every
 * listed process and match parents, and find_descendant_running repeats that search until a
 * command line matches or time runs out. A process that ends between listing and reading has no
 * stat line and is left out.
 */
#include "tests/window/harness/processes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

namespace sorn::window_test {
namespace {

std::vector<pid_t> listed_processes() {
  std::vector<pid_t> pids;
  std::error_code ignored;
  // Any error reading /proc is swallowed and yields an empty list. Only all-digit entries name
  // processes, which drops entries such as "self".
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename();
    if (!name.empty() && std::all_of(name.begin(), name.end(), ::isdigit)) {
      pids.push_back(std::stoi(name));
    }
  }
  return pids;
}

}  // namespace

std::optional<ProcessStatus> process_status(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(file, text)) return std::nullopt;
  // The command name in parentheses may hold anything; the fields follow the last ')'.
  const auto name_end = text.rfind(')');
  if (name_end == std::string::npos) return std::nullopt;
  // For `42 (a) b) S 1 42 ...` the last ')' is the one after "b", so the fields read are S, 1 and
  // 42.
  std::istringstream fields(text.substr(name_end + 1));
  ProcessStatus status;
  fields >> status.state >> status.parent >> status.group;
  if (!fields) return std::nullopt;
  return status;
}

bool is_running(pid_t pid) {
  const auto status = process_status(pid);
  // 'X' marks a process being torn down; a status that cannot be read counts as not running.
  return status && status->state != 'Z' && status->state != 'X';
}

std::string command_line_of(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  for (pid_t pid : listed_processes()) {
    const auto status = process_status(pid);
    if (status && status->parent == parent) children.push_back(pid);
  }
  return children;
}

std::vector<pid_t> descendants_of(pid_t root) {
  // Built once, from parent to children, so the walk below needs no further reads of /proc.
  std::multimap<pid_t, pid_t> children;
  for (pid_t pid : listed_processes()) {
    if (auto status = process_status(pid)) children.emplace(status->parent, pid);
  }
  std::vector<pid_t> found;
  std::vector<pid_t> to_visit{root};
  while (!to_visit.empty()) {
    const pid_t parent = to_visit.back();
    to_visit.pop_back();
    auto [begin, end] = children.equal_range(parent);
    for (auto it = begin; it != end; ++it) {
      found.push_back(it->second);
      to_visit.push_back(it->second);
    }
  }
  return found;
}

std::optional<pid_t> find_descendant_running(pid_t root, std::string_view fragment,
                                             std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The do/while searches at least once, even with a zero timeout. The fragment is matched against
  // NUL-separated arguments, so it cannot span two of them.
  do {
    for (pid_t pid : descendants_of(root)) {
      if (command_line_of(pid).find(fragment) != std::string::npos) return pid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

}  // namespace sorn::window_test
