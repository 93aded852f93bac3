#pragma once
// Running a piece of a test in a forked child, for what a test process must
// not do to itself: give up root, or run out of address space.

#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <fstream>
#include <functional>
#include <string>

namespace sorn::test {

// The unprivileged user and group that tests drop to ("nobody" on Debian).
inline constexpr uid_t unprivileged_uid = 65534;
inline constexpr gid_t unprivileged_gid = 65534;

// Runs `body` in a forked child and answers the text it returned. A fault
// in the child is answered as "fault: " and its message, a child that did
// not end normally as "child failed".
inline std::string text_from_forked_child(const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    std::string text;
    try {
      text = body();
    } catch (const std::exception& fault) {
      text = std::string("fault: ") + fault.what();
    }
    for (size_t done = 0; done < text.size();) {
      ssize_t n = ::write(pipe_fds[1], text.data() + done, text.size() - done);
      if (n <= 0) ::_exit(1);
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return text;
}

// In a forked child: gives up root for good. Answers whether it worked.
inline bool become_unprivileged_user() {
  return ::setgroups(0, nullptr) == 0 &&
         ::setresgid(unprivileged_gid, unprivileged_gid, unprivileged_gid) == 0 &&
         ::setresuid(unprivileged_uid, unprivileged_uid, unprivileged_uid) == 0;
}

// In a forked child: lets the address space grow by at most `bytes` more.
inline bool limit_address_space_growth(rlim_t bytes) {
  std::ifstream status("/proc/self/status");
  for (std::string field; status >> field;) {
    if (field == "VmSize:") {
      rlim_t kib = 0;
      status >> kib;
      rlimit limit{kib * 1024 + bytes, kib * 1024 + bytes};
      return ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
  }
  return false;
}

}  // namespace sorn::test
