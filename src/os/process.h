#pragma once
// Child processes: started with their arguments, environment additions and
// working folder, checked without blocking, ended and waited for.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "result.h"

namespace sorn::os {

namespace fs = std::filesystem;

// A program to run: a path, or a bare name looked up on the search path.
struct Command {
  std::string program;
  std::vector<std::string> args;
  // Added to the program's own environment, in this order.
  std::vector<std::pair<std::string, std::string>> env_additions;
  // The program's own working folder when absent.
  std::optional<fs::path> working_dir;
};

// A started child process. Forgetting the record releases it: the process is
// neither signalled nor waited for.
struct ChildProcess {
  std::int64_t id = -1;
  // The system's handle of the process where the system hands one out
  // (Windows); closed when the last copy of the record is gone.
  std::shared_ptr<void> handle = nullptr;
};

struct StartFailure {
  std::string text;        // the system error text
  bool not_found = false;  // the program (or what it needs to start) is missing
};

// Starts `command` with inherited standard streams, as the leader of a
// process group of its own on POSIX; on Windows with no creation flags of
// its own, a bare program name found by Windows' own search.
std::variant<ChildProcess, StartFailure> spawn(const Command& command);

// Runs `command` with no standard input and its output captured, and waits
// for its end. Answers whether that all worked; the exit status is not
// looked at.
Result<void> run_to_end(const Command& command);

// Asks without blocking whether the child has ended: its exit code, or
// 128 plus the signal number that ended it; nothing while it runs.
Result<std::optional<std::uint32_t>> try_wait(const ChildProcess& child);

// Ends the child at once, with whatever else runs in its process group;
// where the system has no process groups, the child alone with exit code 1.
// A child that has already ended counts as ended.
Result<void> terminate(const ChildProcess& child);

// Waits without a time limit until the child has ended.
Result<void> wait(const ChildProcess& child);

}  // namespace sorn::os
