#pragma once
// Looking at running processes through /proc: who started whom, and in
// which process group.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorn::window_test {

struct ProcessStatus {
  char state = '?';  // 'Z' for a process that has ended but is not reaped
  pid_t parent = 0;
  pid_t group = 0;
};

std::optional<ProcessStatus> process_status(pid_t pid);

// Alive: listed, and neither ended nor being torn down.
bool is_running(pid_t pid);

// The arguments, separated by NUL bytes.
std::string command_line_of(pid_t pid);

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent);

// Every process whose chain of parents leads to `root`, `root` excluded.
std::vector<pid_t> descendants_of(pid_t root);

// The first process below `root` whose command line contains `fragment`,
// looking again every 10 ms up to `timeout`.
std::optional<pid_t> find_descendant_running(pid_t root, std::string_view fragment,
                                             std::chrono::milliseconds timeout);

}  // namespace sorn::window_test
