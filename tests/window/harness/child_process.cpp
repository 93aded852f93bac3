#include "tests/window/harness/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include "tests/window/harness/processes.h"

extern char** environ;

namespace sorn::window_test {
namespace {

std::vector<std::string> merged_environment(
    const std::vector<std::pair<std::string, std::string>>& additions) {
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : additions) variables[name] = value;
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The programs that tests started and not yet reaped, by process id.
std::mutex programs_mutex;
std::set<pid_t> programs;

// Processes whose parent ended are handed to the test process rather than
// to init, so that a backend's child that outlived the backend's first
// process stays findable below the test.
void adopt_orphans() {
  static const bool adopting = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)adopting;
}

// Children of the test process that it did not start itself.
std::vector<pid_t> adopted_orphans() {
  std::lock_guard lock(programs_mutex);
  std::vector<pid_t> orphans;
  for (pid_t child : children_of(getpid())) {
    if (!programs.contains(child)) orphans.push_back(child);
  }
  return orphans;
}

}  // namespace

ChildProcess::ChildProcess(const LaunchOptions& spec) : name_(spec.program.filename()) {
  adopt_orphans();
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
  if (!spec.working_directory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, spec.working_directory.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t signals;
  sigemptyset(&signals);
  posix_spawnattr_setsigmask(&attributes, &signals);
  sigfillset(&signals);
  posix_spawnattr_setsigdefault(&attributes, &signals);

  std::vector<std::string> arguments{spec.program.string()};
  arguments.insert(arguments.end(), spec.arguments.begin(), spec.arguments.end());
  auto environment = merged_environment(spec.environment);
  const int error = posix_spawn(&pid_, spec.program.c_str(), &actions, &attributes,
                                pointers_to(arguments).data(), pointers_to(environment).data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(pipe_fds[1]);
  if (error != 0) {
    close(pipe_fds[0]);
    throw std::system_error(error, std::generic_category(), "cannot start " + spec.program.string());
  }
  {
    std::lock_guard lock(programs_mutex);
    programs.insert(pid_);
  }
  reader_ = std::thread(&ChildProcess::read_stderr, this, pipe_fds[0]);
}

ChildProcess::~ChildProcess() {
  kill_with_descendants();
  stop_reading_ = true;
  reader_.join();
}

// Polls with a short timeout so that a grandchild that left the process group
// with the pipe still open cannot keep the destructor waiting.
void ChildProcess::read_stderr(int fd) {
  std::string pending;
  char buffer[4096];
  while (!stop_reading_) {
    pollfd watched{fd, POLLIN, 0};
    if (poll(&watched, 1, 100) <= 0) continue;
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(count));
    for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      // Echoed so that a failing test's output shows what the program said.
      std::fprintf(stderr, "[%s] %s\n", name_.c_str(), line.c_str());
      std::lock_guard lock(lines_mutex_);
      lines_.push_back(std::move(line));
      line_added_.notify_all();
    }
  }
  close(fd);
  std::lock_guard lock(lines_mutex_);
  if (!pending.empty()) lines_.push_back(std::move(pending));
  stderr_closed_ = true;
  line_added_.notify_all();
}

std::optional<StderrLine> ChildProcess::wait_for_line(const std::string& fragment,
                                                      std::chrono::milliseconds timeout,
                                                      std::size_t from) {
  std::optional<StderrLine> match;
  std::unique_lock lock(lines_mutex_);
  line_added_.wait_for(lock, timeout, [&] {
    for (std::size_t i = from; i < lines_.size(); ++i) {
      if (lines_[i].find(fragment) != std::string::npos) {
        match = StderrLine{i, lines_[i]};
        return true;
      }
    }
    return stderr_closed_;
  });
  return match;
}

std::vector<std::string> ChildProcess::stderr_lines() const {
  std::lock_guard lock(lines_mutex_);
  return lines_;
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!reap(WNOHANG)) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return exit_code_;
}

bool ChildProcess::reap(int options) {
  if (exit_code_) return true;
  int status = 0;
  if (waitpid(pid_, &status, options) != pid_) return false;
  exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::lock_guard lock(programs_mutex);
  programs.erase(pid_);
  return true;
}

// A backend leads a process group of its own, and its children may have
// left it or lost their parent: every process below the program, every
// orphan the test adopted, and the groups of all of them are ended. Rounds
// repeat while something is left, since the dying may still start others.
void ChildProcess::kill_with_descendants() {
  const pid_t own_group = getpgrp();
  for (int round = 0; round < 20; ++round) {
    // Once reaped, the program's id may belong to someone else.
    std::vector<pid_t> targets = exit_code_ ? std::vector<pid_t>{} : descendants_of(pid_);
    const std::vector<pid_t> orphans = adopted_orphans();
    for (pid_t orphan : orphans) {
      targets.push_back(orphan);
      for (pid_t below : descendants_of(orphan)) targets.push_back(below);
    }
    if (targets.empty() && exit_code_) return;

    std::set<pid_t> groups;
    for (pid_t target : targets) {
      const auto status = process_status(target);
      if (status && status->group > 1 && status->group != own_group) groups.insert(status->group);
    }
    for (pid_t group : groups) kill(-group, SIGKILL);
    for (pid_t target : targets) kill(target, SIGKILL);
    if (!exit_code_) kill(-pid_, SIGKILL);
    reap(0);
    for (pid_t orphan : orphans) {
      int status = 0;
      waitpid(orphan, &status, WNOHANG);
    }
    if (round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace sorn::window_test
