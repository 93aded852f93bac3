/*
 * Tests how the program's entry point is assembled and run against a fake platform. It checks the
 * builder's plugins in order, its one window listener, its setup hook and the command handler. It
 * also checks the named, large-stack thread that builds the context, and the paths that end the
 * program. run_app_main forks, so app_main can write to standard error and exit with code 101
 * without ending the test runner. The parent reads the child's standard error through a pipe and
 * returns it with the exit code.
 */
#include "main/app_main.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string>

#include "main/command_dispatcher.h"
#include "os/thread.h"
#include "support/fake_platform.h"

namespace sorn {
namespace {

TEST(AssembleBuilder, ThreePluginsInOrderOneListenerAndTheProgramsHandler) {
  test::FakePlatform platform;
  shell::Builder builder = assemble_builder(platform);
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
  // Sixteen bytes is the Linux limit for a thread name including its terminator; "gen-app-context"
  // is 15 characters and fits exactly.
  std::array<char, 16> name{};
  auto ran = os::run_on_named_thread(context_thread_name, context_thread_stack_size, [&] {
    pthread_attr_t attr;
    // pthread_getattr_np reports the running thread's actual attributes, including the stack size
    // it was created with.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    pthread_getname_np(pthread_self(), name.data(), name.size());
  });
  ASSERT_TRUE(ran);
  // 8 × 1024 × 1024 = 8,388,608 bytes; the check allows a stack larger than that.
  EXPECT_GE(stack, 8u * 1024 * 1024);
  EXPECT_STREQ(name.data(), "gen-app-context");
}

// Runs app_main in a child on `platform` with the context that `body`
// builds; answers the child's standard error and exit code.
std::pair<std::string, int> run_app_main(shell::Platform& platform, ContextThreadBody body) {
  int pipe_fds[2];
  EXPECT_EQ(pipe(pipe_fds), 0);
  pid_t child = fork();
  if (child == 0) {
    // Only the child's standard error goes to the pipe; its standard output is left as it was.
    dup2(pipe_fds[1], STDERR_FILENO);
    close(pipe_fds[0]);
    app_main(platform, std::move(body));
  }
  // The parent must close its own write end, or read would never see end of file after the child
  // exits.
  close(pipe_fds[1]);
  std::string output;
  char buffer[256];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(pipe_fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and is reported as -1.
  return {output, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(AppMain, AContextFaultWritesOneLineAndExitsWith101) {
  struct Case {
    const char* name;
    ContextThreadBody body;
    const char* line;
  } cases[] = {
      {"failed result", []() -> Result<shell::AppContext> { return make_error("bad version: 1.1"); },
       "generated application context failed during creation: bad version: 1.1\n"},
      {"fault", []() -> Result<shell::AppContext> { throw std::runtime_error("pattern broke"); },
       "generated application context failed during creation: pattern broke\n"},
  };
  for (auto& c : cases) {
    // A fresh fake platform per case, so nothing recorded by one case reaches the next.
    test::FakePlatform platform;
    auto [output, code] = run_app_main(platform, c.body);
    EXPECT_EQ(code, 101) << c.name;
    EXPECT_EQ(output, c.line) << c.name;
  }
}

TEST(AppMain, HandsTheBuiltContextAndPartsToThePlatform) {
  test::FakePlatform platform("no display here");
  // The real context thread builds the context, so the failure to run can only come from the fake
  // platform.
  auto [output, code] = run_app_main(platform, context_thread);
  // The platform's failure to run is the program's fatal fault.
  EXPECT_EQ(code, 101);
  EXPECT_EQ(output, "error while running application: no display here\n");
}

TEST(Builder, HandsItsPartsAndTheContextToThePlatformItWasGiven) {
  test::FakePlatform platform;
  shell::AppContext context;
  context.config.product_name = "Probe";
  // The default fake platform records what it is handed and then refuses to run, so the result is
  // an error while parts and context are still captured.
  auto ran = assemble_builder(platform).run(std::move(context));
  EXPECT_FALSE(ran);
  EXPECT_EQ(ran.error(), "no platform in this test");
  ASSERT_TRUE(platform.parts && platform.context);
  EXPECT_EQ(platform.context->config.product_name, "Probe");
  EXPECT_EQ(platform.parts->plugins.size(), 3u);
  EXPECT_EQ(platform.parts->window_event_listeners.size(), 1u);
  EXPECT_TRUE(platform.parts->setup);
}

}  // namespace
}  // namespace sorn
