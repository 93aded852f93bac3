#include "main/app_main.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>

#include "main/command_dispatcher.h"
#include "os/thread.h"

namespace sorn {
namespace {

TEST(AssembleBuilder, ThreePluginsInOrderOneListenerAndTheProgramsHandler) {
  shell::Builder builder = assemble_builder();
  const auto& parts = builder.parts();
  ASSERT_EQ(parts.plugins.size(), 3u);
  EXPECT_EQ(parts.plugins[0].name, "dialog");
  EXPECT_EQ(parts.plugins[1].name, "fs");
  EXPECT_EQ(parts.plugins[2].name, "shell");
  EXPECT_EQ(parts.window_event_listeners.size(), 1u);
  EXPECT_TRUE(parts.setup);
  // Replaced, not chained: the handler is the dispatcher itself.
  auto* handler = parts.command_handler.target<bool (*)(shell::CommandRequest)>();
  ASSERT_NE(handler, nullptr);
  EXPECT_EQ(*handler, &command_dispatcher);
}

TEST(ContextThread, HasItsNameAndAnEightMebibyteStack) {
  std::size_t stack = 0;
  std::array<char, 16> name{};
  auto ran = os::run_on_named_thread(kContextThreadName, kContextThreadStackSize, [&] {
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name.data(), name.size());
  });
  ASSERT_TRUE(ran);
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_STREQ(name.data(), "gen-app-context");
}

// Runs app_main in a child whose context cannot be built; answers its
// standard error and exit code.
std::pair<std::string, int> run_with_failing_context() {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  pid_t child = fork();
  if (child == 0) {
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    app_main([]() -> Result<shell::AppContext> { return make_error("bad version: 1.1"); });
  }
  close(pipe_fds[1]);
  std::string output;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(AppMain, AContextFaultWritesOneLineAndExitsWith101) {
  auto [output, code] = run_with_failing_context();
  EXPECT_EQ(code, 101);
  EXPECT_EQ(output, "generated application context failed during creation: bad version: 1.1\n");
}

}  // namespace
}  // namespace sorn
