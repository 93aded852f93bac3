// The real program with the stand-in backend beside it: the window ends on
// the backend's page, also when the page is slower than the fallback; a
// failed start (a javascript: address among them) shows on the loading
// page; and closing the window stops only a backend that has reported its
// address, with whatever that backend started.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/window/harness/pixels.h"
#include "tests/window/harness/processes.h"
#include "tests/window/harness/window_test.h"

namespace sorn::window_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto window_timeout = 30s;
constexpr auto start_timeout = 30s;
constexpr auto page_timeout = 10s;
constexpr auto exit_timeout = 15s;
constexpr int backend_port = 5001;

// --- processes ---

// The backend that `sorn` started: the first process below it running
// "Sorn.exe" (WebKit's helper processes are children of the program too).
std::optional<pid_t> find_backend(pid_t sorn, std::chrono::milliseconds timeout) {
  return find_descendant_running(sorn, "Sorn.exe", timeout);
}

// Waits for `pid` to end, up to `timeout`; answers whether it did.
bool ends_within(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (is_running(pid)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool something_listens_on_backend_port() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(backend_port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// --- the fixture ---

class BackendWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // A backend left over from elsewhere would make the stand-in fail to serve.
    ASSERT_FALSE(something_listens_on_backend_port())
        << "port " << backend_port << " is already taken; the stand-in cannot serve there";
  }

  // A copy of the program with the stand-in where it looks for a shipped
  // backend, beside its own executable. The stand-in inherits the program's
  // environment, so `environment` can make it misbehave.
  ChildProcess& launch_sorn_with_standin(
      std::vector<std::pair<std::string, std::string>> environment = {}) {
    const fs::path folder = temp_dir() / "app";
    fs::create_directories(folder / "resources" / "sorn-backend");
    fs::copy_file(SORN_PROGRAM, folder / "sorn");
    fs::copy_file(STANDIN_BACKEND, folder / "resources" / "sorn-backend" / "Sorn.exe");
    return launch({.program = folder / "sorn", .environment = std::move(environment)});
  }

  xwin::WindowId window_of(ChildProcess& sorn) {
    const auto window = x_server().find_window("Sorn", sorn.pid(), window_timeout);
    EXPECT_TRUE(window) << "no window titled \"Sorn\" appeared";
    return window.value_or(0);
  }

  void expect_error_box(xwin::WindowId window);
  void expect_backend_page(xwin::WindowId window);
};

// --- the backend's page ---

constexpr Rgb black_colour{0x00, 0x00, 0x00};
constexpr Rgb loading_background_colour{0xfd, 0xfb, 0xf7};
constexpr Rgb track_colour{0xee, 0xea, 0xe3};
constexpr Rgb bar_colour{0x8a, 0x4b, 0x7c};

// The stand-in's page sets no colours of its own: a black heading at the top
// left on the web view's background (#fcfbf9, one step from the loading
// page's #fdfbf7, hence no tolerance there).
struct BackendPageLook {
  bool dark_heading = false;
  bool loading_page_gone = false;
};

BackendPageLook backend_page_look(const xwin::RgbImage& image) {
  return {.dark_heading = count_near(image, {0, 0, 400, 80}, black_colour, 10) >= 50,
          .loading_page_gone = count_near(image, whole(image), loading_background_colour, 0) == 0 &&
                               count_near(image, whole(image), track_colour, 1) == 0 &&
                               count_near(image, whole(image), bar_colour, 1) == 0};
}

TEST_F(BackendWindowTest, WindowEndsOnTheBackendsPage) {
  auto& sorn = launch_sorn_with_standin();
  const auto window = window_of(sorn);
  ASSERT_FALSE(HasFailure());
  // Which trigger starts the backend depends on how fast the page comes up
  // (the 3 s fallback may win on a loaded machine); the page announces
  // itself either way.
  ASSERT_TRUE(sorn.wait_for_line("Frontend ready, starting backend...", window_timeout))
      << "the loading page never announced itself";
  const auto started = sorn.wait_for_line("Backend started successfully at: ", start_timeout);
  ASSERT_TRUE(started) << "the backend's start was not reported";
  EXPECT_EQ(started->text, "Backend started successfully at: http://127.0.0.1:5001/");

  expect_backend_page(window);
}

void BackendWindowTest::expect_backend_page(xwin::WindowId window) {
  BackendPageLook look;
  capture_until(window, page_timeout, "backend-page.png", [&](const xwin::RgbImage& image) {
    look = backend_page_look(image);
    return look.dark_heading && look.loading_page_gone;
  });
  EXPECT_TRUE(look.dark_heading) << "no dark heading at the top left";
  EXPECT_TRUE(look.loading_page_gone) << "the loading page's colours are still shown";
}

// --- a failed start ---

struct FailedStart {
  const char* name;
  std::pair<std::string, std::string> misbehaviour;
  std::string reported;
};

class FailedStartTest : public BackendWindowTest,
                        public ::testing::WithParamInterface<FailedStart> {};

constexpr Rgb error_background{0xff, 0xf0, 0xf0};
constexpr Rgb error_border{0xf9, 0xd6, 0xd6};
constexpr Rgb error_text{0xd9, 0x30, 0x25};

// Waits for the loading page's error box and checks its three colours.
void BackendWindowTest::expect_error_box(xwin::WindowId window) {
  int background = 0, border = 0, text = 0;
  capture_until(window, page_timeout, "error-box.png", [&](const xwin::RgbImage& image) {
    // The box is at most 400 px wide and a few lines high; its border is 1 px.
    background = count_near(image, whole(image), error_background, 1);
    border = count_near(image, whole(image), error_border, 1);
    text = count_near(image, whole(image), error_text, 8);
    return background >= 2000 && border >= 200 && text >= 5;
  });
  EXPECT_GE(background, 2000) << "too little of the error box's #fff0f0 background";
  EXPECT_GE(border, 200) << "too little of the error box's #f9d6d6 border";
  EXPECT_GE(text, 5) << "too little of the error box's #d93025 text";
}

TEST_P(FailedStartTest, LoadingPageShowsTheErrorBox) {
  auto& sorn = launch_sorn_with_standin({GetParam().misbehaviour});
  const auto window = window_of(sorn);
  ASSERT_FALSE(HasFailure());
  const auto failed = sorn.wait_for_line("Failed to start backend: ", start_timeout);
  ASSERT_TRUE(failed) << "the failed start was not reported";
  EXPECT_EQ(failed->text, "Failed to start backend: " + GetParam().reported);

  expect_error_box(window);
  EXPECT_FALSE(sorn.wait_for_exit(0ms)) << "the program ended after the failed start";
}

INSTANTIATE_TEST_SUITE_P(
    Backends, FailedStartTest,
    ::testing::Values(FailedStart{"ExitsEarly",
                                  {"STANDIN_EXIT_EARLY", "3"},
                                  "Backend process exited with status: ExitStatus(ExitStatus(3))"},
                      // The report ends in a line feed, which ends the line here.
                      FailedStart{"ReportsError",
                                  {"STANDIN_ERROR", "library folder is locked"},
                                  "ERROR: library folder is locked"},
                      // Without the check the page would wait for ever.
                      FailedStart{"ReportsNoAddress",
                                  {"STANDIN_READY_TEXT", "hello world"},
                                  "Backend reported an address that is not an http or https "
                                  "URL: \"hello world\""},
                      FailedStart{"WritesAnOversizedFile",
                                  {"STANDIN_READY_PADDING", "65536"},
                                  "Failed to read ready file: larger than 64 KiB"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- closing the window ---

TEST_F(BackendWindowTest, ClosingTheWindowEndsTheStoredBackend) {
  auto& sorn = launch_sorn_with_standin();
  const auto window = window_of(sorn);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(sorn.wait_for_line("Backend started successfully at: ", start_timeout));
  const auto backend = find_backend(sorn.pid(), 5s);
  ASSERT_TRUE(backend) << "no child of the program runs Sorn.exe";

  const auto sent = x_server().send_close_request(window);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sorn.wait_for_exit(exit_timeout), 0);
  EXPECT_FALSE(is_running(*backend)) << "the backend " << *backend << " outlived the window";
}

TEST_F(BackendWindowTest, ClosingTheWindowLeavesABackendStillStartingRunning) {
  auto& sorn = launch_sorn_with_standin({{"STANDIN_NEVER_WRITE", "1"}});
  const auto window = window_of(sorn);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(sorn.wait_for_line("Waiting for backend ready file at: ", start_timeout));
  const auto backend = find_backend(sorn.pid(), 5s);
  ASSERT_TRUE(backend) << "no child of the program runs Sorn.exe";

  const auto sent = x_server().send_close_request(window);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sorn.wait_for_exit(exit_timeout), 0);
  EXPECT_TRUE(is_running(*backend)) << "the backend still starting was stopped";
  // Gone before the next test looks at the port.
  kill(*backend, SIGKILL);
  for (int i = 0; i < 100 && is_running(*backend); ++i) std::this_thread::sleep_for(50ms);
}

// --- a hostile ready file ---

// Run as the page's address, this script would ask the stand-in for a
// marker page, which the stand-in logs. It holds no "http://", so the whole
// text is taken as the address.
const std::string hostile_ready_text =
    "javascript:void(new Image().src='http:\\x2f\\x2f127.0.0.1:5001/javascript-ran')";

TEST_F(BackendWindowTest, JavascriptAddressNeverRunsInThePage) {
  auto& sorn = launch_sorn_with_standin({{"STANDIN_READY_TEXT", hostile_ready_text}});
  const auto window = window_of(sorn);
  ASSERT_FALSE(HasFailure());
  const auto failed = sorn.wait_for_line("Failed to start backend: ", start_timeout);
  EXPECT_TRUE(failed) << "the start with a javascript: address was not refused";
  if (failed) {
    EXPECT_TRUE(failed->text.starts_with(
        "Failed to start backend: Backend reported an address that is not an http or https "
        "URL: \"javascript:"))
        << failed->text;
  }

  // The page got the error instead of the address, so nothing can run it later.
  expect_error_box(window);
  for (const std::string& line : sorn.stderr_lines()) {
    EXPECT_EQ(line.find("GET /javascript-ran"), std::string::npos) << "the address ran: " << line;
  }
}

// --- a backend that forks ---

class ForkingBackendTest : public BackendWindowTest,
                           public ::testing::WithParamInterface<const char*> {};

// The stand-in serves from a child of its own; its first process exits or
// stays. Closing the window ends that child too.
TEST_P(ForkingBackendTest, ClosingTheWindowEndsTheBackendsChild) {
  auto& sorn = launch_sorn_with_standin({{"STANDIN_FORK", GetParam()}});
  const auto window = window_of(sorn);
  ASSERT_FALSE(HasFailure());
  const auto serving = sorn.wait_for_line("standin: serving from process ", start_timeout);
  ASSERT_TRUE(serving) << "the stand-in did not fork";
  const pid_t server = std::stoi(serving->text.substr(serving->text.rfind(' ') + 1));
  ASSERT_TRUE(sorn.wait_for_line("Backend started successfully at: ", start_timeout));
  ASSERT_TRUE(is_running(server));

  const auto sent = x_server().send_close_request(window);
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sorn.wait_for_exit(exit_timeout), 0);
  EXPECT_TRUE(ends_within(server, exit_timeout)) << "the backend's child " << server
                                                 << " outlived the window";
  EXPECT_FALSE(something_listens_on_backend_port());
}

INSTANTIATE_TEST_SUITE_P(FirstProcess, ForkingBackendTest, ::testing::Values("exit", "stay"),
                         [](const auto& info) { return std::string(info.param); });

// --- a slow page ---

// The web process is stopped before the loading page can listen, for longer
// than the 3 s fallback, so the fallback starts the backend and announces
// it to nobody. The page, once it runs, says `frontend-ready` late and must
// still be sent to the backend.
TEST_F(BackendWindowTest, APageSlowerThanTheFallbackStillReachesTheBackend) {
  auto& sorn = launch_sorn_with_standin();
  const auto web_process = find_descendant_running(sorn.pid(), "WebKitWebProcess", window_timeout);
  ASSERT_TRUE(web_process) << "no WebKitWebProcess below the program";
  ASSERT_EQ(kill(*web_process, SIGSTOP), 0);
  const auto window = window_of(sorn);

  const auto timeout_line =
      sorn.wait_for_line("Frontend ready timeout, starting backend anyway...", start_timeout);
  const auto started = sorn.wait_for_line("Backend started successfully at: ", start_timeout);
  kill(*web_process, SIGCONT);
  ASSERT_TRUE(timeout_line) << "the fallback did not start the backend";
  ASSERT_TRUE(started) << "the backend's start was not reported";
  for (const std::string& line : sorn.stderr_lines()) {
    ASSERT_EQ(line.find("Frontend ready, starting backend..."), std::string::npos)
        << "the page announced itself before its web process was stopped";
  }

  const auto page_line =
      sorn.wait_for_line("Frontend ready, starting backend...", window_timeout, started->index);
  ASSERT_TRUE(page_line) << "the page never announced itself after it went on";
  EXPECT_TRUE(sorn.wait_for_line("Backend already started, skipping...", page_timeout,
                                 page_line->index));
  expect_backend_page(window);
}

}  // namespace
}  // namespace sorn::window_test
