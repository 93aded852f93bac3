// Child processes: started with posix_spawn, never through a shell.

#include "os/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "os/error.h"

extern char** environ;

namespace sorn::os {
namespace {

// The spawn attributes and file actions of one start, released at its end.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawnattr_init(&attributes_);
    // The child starts with an empty signal mask and default dispositions,
    // whatever this thread blocks or ignores.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  // The child leads a process group of its own, so that whatever it starts
  // can be ended with it.
  void lead_own_group() {
    short flags = 0;
    posix_spawnattr_getflags(&attributes_, &flags);
    posix_spawnattr_setflags(&attributes_, flags | POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes_, 0);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }

  posix_spawn_file_actions_t* actions() { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

std::vector<std::string> environment_with(
    const std::vector<std::pair<std::string, std::string>>& additions) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  for (const auto& [name, value] : additions) {
    std::string prefix = name + "=";
    std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
    entries.push_back(prefix + value);
  }
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the command; answers 0 or the error number. glibc reports a failed
// exec in the child as the call's own error.
int start(const Command& command, SpawnSetup& setup, pid_t& pid) {
  if (command.working_dir) {
    posix_spawn_file_actions_addchdir_np(setup.actions(), command.working_dir->c_str());
  }
  std::vector<std::string> argv_texts{command.program};
  argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
  std::vector<std::string> env_texts = environment_with(command.env_additions);
  std::vector<char*> argv = pointers_to(argv_texts);
  std::vector<char*> envp = pointers_to(env_texts);
  // posix_spawnp searches PATH as execvp does when the name has no slash.
  return posix_spawnp(&pid, command.program.c_str(), setup.actions(), setup.attributes(),
                      argv.data(), envp.data());
}

pid_t pid_of(const ChildProcess& child) { return static_cast<pid_t>(child.id); }

// Waits for `pid` with `flags`; answers waitpid's result, retrying on EINTR.
pid_t wait_for(pid_t pid, int& status, int flags) {
  pid_t result;
  do {
    result = ::waitpid(pid, &status, flags);
  } while (result < 0 && errno == EINTR);
  return result;
}

std::uint32_t exit_code(int status) {
  if (WIFSIGNALED(status)) return 128u + static_cast<std::uint32_t>(WTERMSIG(status));
  return static_cast<std::uint32_t>(WEXITSTATUS(status));
}

// Reads both pipes until each reaches its end; the bytes are dropped.
bool drain(std::array<int, 2> fds) {
  std::array<pollfd, 2> watched{pollfd{fds[0], POLLIN, 0}, pollfd{fds[1], POLLIN, 0}};
  int open = 2;
  char buffer[4096];
  while (open > 0) {
    if (::poll(watched.data(), watched.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (pollfd& entry : watched) {
      if (entry.fd < 0 || entry.revents == 0) continue;
      ssize_t count = ::read(entry.fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) return false;
      if (count == 0) {
        entry.fd = -1;  // poll skips negative descriptors
        --open;
      }
    }
  }
  return true;
}

}  // namespace

std::variant<ChildProcess, StartFailure> spawn(const Command& command) {
  SpawnSetup setup;
  setup.lead_own_group();
  pid_t pid;
  if (int error = start(command, setup, pid); error != 0) {
    return StartFailure{error_text(error), error == ENOENT};
  }
  return ChildProcess{pid};
}

Result<void> run_to_end(const Command& command) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return make_error(error_text(errno));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    int error = errno;
    ::close(out[0]);
    ::close(out[1]);
    return make_error(error_text(error));
  }
  SpawnSetup setup;
  posix_spawn_file_actions_addopen(setup.actions(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(setup.actions(), out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(setup.actions(), err[1], STDERR_FILENO);
  pid_t pid;
  int error = start(command, setup, pid);
  ::close(out[1]);
  ::close(err[1]);
  bool drained = error == 0 && drain({out[0], err[0]});
  ::close(out[0]);
  ::close(err[0]);
  if (error != 0) return make_error(error_text(error));
  int status;
  if (wait_for(pid, status, 0) < 0) return make_error(error_text(errno));
  if (!drained) return make_error("could not read the program's output");
  return {};
}

Result<std::optional<std::uint32_t>> try_wait(const ChildProcess& child) {
  int status;
  pid_t result = wait_for(pid_of(child), status, WNOHANG);
  if (result < 0) return make_error(error_text(errno));
  if (result == 0) return std::optional<std::uint32_t>{};
  return std::optional<std::uint32_t>{exit_code(status)};
}

Result<void> terminate(const ChildProcess& child) {
  // The group outlives a leader that has exited while its children run.
  if (::kill(-pid_of(child), SIGKILL) == 0) return {};
  if (::kill(pid_of(child), SIGKILL) != 0) return make_error(error_text(errno));
  return {};
}

Result<void> wait(const ChildProcess& child) {
  int status;
  if (wait_for(pid_of(child), status, 0) < 0) return make_error(error_text(errno));
  return {};
}

}  // namespace sorn::os
