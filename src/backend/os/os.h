#pragma once
// The operating-system services the backend supervisor uses. Declared here
// for every platform; each platform's forms live in a folder of their own
// (posix/ on Linux).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "shell/result.h"

namespace sorn::backend::os {

namespace fs = std::filesystem;

// The running program's full path.
Result<fs::path> executable_path();

// The user's temporary folder; always answers a path.
fs::path temp_dir();

// A path as Unicode text; parts that are not valid UTF-8 become U+FFFD.
std::string path_text(const fs::path& path);

struct Metadata {
  // The length of a regular file; 0 for a folder or any other entry.
  std::uint64_t length = 0;
};

// Metadata of the entry a path names, following links. Fails when the entry
// does not exist or cannot be read.
Result<Metadata> metadata(const fs::path& path);

// Whether the entry itself exists, without following a link.
bool entry_exists(const fs::path& path);

// The full final path of an existing entry.
Result<fs::path> canonical_path(const fs::path& path);

// Renames `from` to `to`, replacing `to` when it exists.
Result<void> rename_replacing(const fs::path& from, const fs::path& to);

Result<void> remove_file(const fs::path& path);

// Reads a whole file that must be a regular file of the current user, never
// following a link and never blocking on a FIFO. Fails with "not a regular
// file", "owned by another user" or the system error text.
Result<std::string> read_own_regular_file(const fs::path& path);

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
};

struct StartFailure {
  std::string text;        // the system error text
  bool not_found = false;  // the program (or what it needs to start) is missing
};

// Starts `command` with inherited standard streams.
std::variant<ChildProcess, StartFailure> spawn(const Command& command);

// Runs `command` with no standard input and its output captured, and waits
// for its end. Answers whether that all worked; the exit status is not
// looked at.
Result<void> run_to_end(const Command& command);

// Asks without blocking whether the child has ended: its exit code, or
// 128 plus the signal number that ended it; nothing while it runs.
Result<std::optional<std::uint32_t>> try_wait(const ChildProcess& child);

// Ends the child at once.
Result<void> terminate(const ChildProcess& child);

// Waits without a time limit until the child has ended.
Result<void> wait(const ChildProcess& child);

}  // namespace sorn::backend::os
