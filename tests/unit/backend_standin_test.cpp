// The stand-in backend keeps the backend's side of the handshake: it takes
// what a backend is given and reports through the ready file.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "backend/backend_process.h"
#include "backend/handshake.h"
#include "support/backend_fixtures.h"

namespace sorn::backend {
namespace {

using namespace test;

// Path of the built standin binary under the build tree's resources. SetUp asserts that it exists,
// so a missing build fails with a hint rather than a spawn error.
const fs::path standin = fs::path(SORN_BINARY_DIR) / "bin" / "resources" / "sorn-backend" / "Sorn.exe";

// Gets a free loopback port by binding with port 0 (the address is value-initialised) and reading
// back the port the kernel chose. The socket is closed before returning, so nothing holds the port
// afterwards.
int free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Sends a bare HTTP/1.0 GET and appends whatever arrives until the server closes. It returns an
// empty string when nothing accepts the connection, which the tests read as no process serving the
// port.
std::string http_get(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    std::string request = "GET / HTTP/1.0\r\n\r\n";
    ::send(fd, request.data(), request.size(), 0);
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  }
  ::close(fd);
  return answer;
}

class Standin : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(is_regular_file(standin)) << "build the standin_backend target";
    // A 10 ms pause times 1000 polls lets the ready-file wait run for about ten seconds before it
    // gives up.
    settings.poll_pause = std::chrono::milliseconds(10);
    settings.polls = 1000;
  }
  void TearDown() override { end_backend(); }

  void end_backend() {
    stop_backend();
    // A child that was spawned but never taken into backend_process is killed and reaped here,
    // because stop_backend only ends the stored one.
    if (unstored) end_child(static_cast<pid_t>(unstored->id));
    unstored.reset();
  }

  // Runs the stand-in as the shipped backend is run, or with arguments.
  Result<std::string> run(std::vector<std::pair<std::string, std::string>> env,
                          bool with_arguments = false) {
    os::Command command;
    command.program = standin.string();
    if (with_arguments) {
      // With arguments, the port, the browser switch and the ready file go on the command line.
      // Otherwise they are put first in the environment, ahead of any variables the case adds.
      command.args = {"--port", std::to_string(port), "--no-browser", "--ready-file", ready_file};
    } else {
      env.insert(env.begin(), {{"KAVO_PORT", std::to_string(port)},
                               {"KAVO_NO_BROWSER", "1"},
                               {"KAVO_READY_FILE", ready_file}});
    }
    command.env_additions = env;
    auto child = std::get<os::ChildProcess>(os::spawn(command));
    // Remembered before the wait, so that a child the wait leaves unstored is still ended in
    // end_backend.
    unstored = child;
    auto result = wait_for_ready_file(child, ready_file, shell::WindowHandle(window), settings);
    // A stored child is stopped by stop_backend, a reaped one must not be signalled.
    bool reaped = !result && result.error().starts_with("Backend process exited");
    // Dropping the child here keeps end_backend from killing a pid that was either stored or
    // already reaped.
    if (backend_process.holds_child() || reaped) unstored.reset();
    return result;
  }

  TempDir dir;
  std::string ready_file = (dir.path() / "kavo-host-ready.txt").string();
  // Chosen once per fixture; tests that loop pick a new port each round so that a server left on
  // the old port cannot answer.
  int port = free_port();
  SupervisorSettings settings;
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
  std::optional<os::ChildProcess> unstored;
  StderrCapture stderr_capture;
};

TEST_F(Standin, ServesItsPageAndReportsItsUrl) {
  // Both launch forms must give the same result: the reported URL is the loopback address with the
  // port the test chose.
  for (bool with_arguments : {false, true}) {
    port = free_port();
    auto url = run({}, with_arguments);
    ASSERT_TRUE(url) << url.error();
    EXPECT_EQ(*url, "http://127.0.0.1:" + std::to_string(port) + "/");
    std::string page = http_get(port);
    EXPECT_NE(page.find("<title>Kavo stand-in</title>"), std::string::npos) << page;
    EXPECT_NE(page.find("<h1>"), std::string::npos);
    // Ends this round's backend before the next round spawns another one.
    end_backend();
  }
}

TEST_F(Standin, MisbehavesOnRequest) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::string error;
  };
  // Each environment switch makes the binary fail in one way, and the expected text is exactly
  // what run returns: exit status 7, an error line passed through, a URL of the wrong scheme
  // refused, and a ready file padded with 65536 bytes refused as larger than 64 KiB.
  for (const Case& c : std::vector<Case>{
           {{{"STANDIN_EXIT_EARLY", "7"}}, "Backend process exited with status: ExitStatus(ExitStatus(7))"},
           {{{"STANDIN_ERROR", "no library"}}, "ERROR: no library\n"},
           {{{"STANDIN_READY_TEXT", "javascript:alert(1)"}},
            "Backend reported an address that is not an http or https URL: \"javascript:alert(1)\""},
           {{{"STANDIN_READY_PADDING", "65536"}}, "Failed to read ready file: larger than 64 KiB"},
       }) {
    EXPECT_EQ(run(c.env).error(), c.error);
    end_backend();
  }
}

TEST_F(Standin, DelaysOrNeverWrites) {
  auto delayed = run({{"STANDIN_WRITE_DELAY_MS", "100"}});
  ASSERT_TRUE(delayed) << delayed.error();
  end_backend();

  // 300 polls of 10 ms give up after about three seconds, so the case that never writes fails
  // quickly.
  settings.polls = 300;
  EXPECT_TRUE(run({{"STANDIN_NEVER_WRITE", "1"}}).error().starts_with("Backend failed to start"));
  // It did start and serve; it only kept quiet. On a busy machine the wait
  // may end before the interpreter has even bound its port.
  std::string page;
  // Polls every 50 ms, for up to 30 s, until the port answers.
  for (auto deadline = std::chrono::steady_clock::now() + 30s;
       page.empty() && std::chrono::steady_clock::now() < deadline;) {
    page = http_get(port);
    if (page.empty()) std::this_thread::sleep_for(50ms);
  }
  EXPECT_NE(page.find("Kavo stand-in"), std::string::npos);
}

// The process named in the stand-in's "serving from process" line.
pid_t serving_process(const std::string& captured) {
  const std::string marker = "standin: serving from process ";
  // Uses the last occurrence because earlier rounds leave their lines in the same capture. It
  // returns 0 when no such line was written, which the ASSERT_GT below catches.
  size_t at = captured.rfind(marker);
  return at == std::string::npos ? 0 : std::stoi(captured.substr(at + marker.size()));
}

TEST_F(Standin, ServesFromAForkedChildOnRequest) {
  // Both fork modes must leave a server that end_backend can still reach.
  for (const char* mode : {"exit", "stay"}) {
    port = free_port();
    auto url = run({{"STANDIN_FORK", mode}});
    ASSERT_TRUE(url) << url.error();
    EXPECT_NE(http_get(port).find("Kavo stand-in"), std::string::npos) << mode;
    pid_t server = serving_process(stderr_capture.text());
    ASSERT_GT(server, 0) << stderr_capture.text();

    end_backend();  // the whole process group

    // An empty answer means nothing accepts on the port any more, so the forked server ended along
    // with the group.
    EXPECT_EQ(http_get(port), "") << mode << ": the forked child still serves";
    ::kill(server, SIGKILL);
  }
}

}  // namespace
}  // namespace sorn::backend
