// The program's own commands: exact names, which pages reach them, and what
// start_backend and stop_backend do with a page's call.

#include "main/command_dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "backend/backend_origin.h"
#include "backend/backend_process.h"
#include "context/app_context.h"
#include "shell/areas/event.h"
#include "shell/command_router.h"
#include "support/backend_fixtures.h"
#include "support/fake_app.h"
#include "support/reply_catcher.h"

namespace sorn {
namespace {

using namespace test;
using namespace backend::test;

constexpr const char* key = "0123456789abcdef0123456789abcdef";

// Builds the calling page from a URL; the third field is true only for the app protocol.
shell::CallerPage page_at(const std::string& url) {
  auto parsed = shell::parse_url(url);
  EXPECT_TRUE(parsed) << url;
  return {"main", "main", parsed->protocol == "app", *parsed};
}

class DispatcherTest : public ::testing::Test {
 protected:
  // Each test gets a freshly built app context, whose authority the router test below passes on.
  DispatcherTest() {
    auto context = context::build_app_context();
    EXPECT_TRUE(context) << context.error();
    app->app_context = std::move(*context);
  }
  // Ends any stored backend so that no test leaves one running for the next.
  void TearDown() override { backend::stop_backend(); }

  // One call, as the router hands it on; the answer envelope.
  nlohmann::json call(const std::string& name, const shell::CallerPage& caller,
                      nlohmann::json args = nlohmann::json::object(),
                      std::optional<shell::WindowHandle> from = std::nullopt) {
    // Hands the call straight to dispatch_program_command without the router, using the fixture's
    // window unless another is given. A call the dispatcher does not take, or never answers, fails
    // the test and yields null.
    ReplyCatcher answer;
    bool taken = dispatch_program_command(
        {name, std::move(args), caller, from ? from : std::optional(window), answer.reply()},
        settings);
    EXPECT_TRUE(taken) << name;
    auto envelope = answer.wait();
    EXPECT_TRUE(envelope) << name << " got no answer";
    return envelope.value_or(nullptr);
  }

  // A backend beside the program that reports `url` and then runs on.
  void backend_reporting(const std::string& url) {
    // Each start appends the script's pid to `pids`, then publishes the URL through a .part rename
    // so it is read whole. exec sleep 30 keeps that pid as the running backend.
    write_backend_script(dir.path() / "app" / "resources" / "sorn-backend" / "Sorn.exe",
                         "echo $$ >> \"" + (dir.path() / "pids").string() + "\"\n"
                         "printf '" + url + "' > \"$KAVO_READY_FILE.part\"\n"
                         "mv \"$KAVO_READY_FILE.part\" \"$KAVO_READY_FILE\"\nexec sleep 30");
  }

  // Returns the pids the backends recorded, in start order; it is empty before any start.
  std::vector<pid_t> backend_pids() {
    std::vector<pid_t> pids;
    std::istringstream lines(read_file(dir.path() / "pids"));
    for (pid_t pid; lines >> pid;) pids.push_back(pid);
    return pids;
  }

  StderrCapture stderr_capture;
  TempDir dir;
  // settings_for needs `dir`, so `dir` must stay declared above this member.
  backend::SupervisorSettings settings = settings_for(dir.path());
  std::shared_ptr<FakeAppCore> app = std::make_shared<FakeAppCore>();
  std::shared_ptr<RecordingWindow> recorder = std::make_shared<RecordingWindow>("", "main", app);
  shell::WindowHandle window{recorder};
};

// --- names ---

TEST_F(DispatcherTest, NamesThatDifferInAnyByteAreLeftToTheShell) {
  // The lookup is byte-exact: case, spaces, tabs and hyphens each make a name unknown. Such a call
  // must reach neither the window nor the file dialog.
  shell::CommandRouter router(key, app->app_context.authority, {}, command_dispatcher);
  for (const std::string name : {"Start_backend", "STOP_BACKEND", "select_File", "start_backend ",
                                 " stop_backend", "stop-backend", "select-file", "start_backend\t",
                                 "startbackend"}) {
    ReplyCatcher answer;
    // The name goes through a JSON dump, so it reaches the router as a quoted JSON string with its
    // tab escaped.
    router.route(shell::CommandRouter::envelope(key, nlohmann::json(name).dump(), "{}"),
                 page_at("app://localhost/index.html"), window, answer.reply());
    EXPECT_EQ(answer.wait(), err("Command " + name + " not found")) << '"' << name << '"';
  }
  EXPECT_TRUE(recorder->emitted().empty());
  EXPECT_TRUE(app->file_dialog_requests().empty());
}

// --- start_backend and stop_backend ---

TEST_F(DispatcherTest, StartIgnoresThePagesArgumentsAndAnnouncesThroughTheCallingWindow) {
  backend_reporting("http://127.0.0.1:6101/");
  auto other = std::make_shared<RecordingWindow>("", "other", app);
  // The window, url and port arguments must all be ignored: the URL comes from the backend, and
  // the event goes to the caller's window, not to the one named.
  const auto answer = call("start_backend", page_at("app://localhost/index.html"),
                           {{"window", "other"}, {"url", "http://evil.example/"}, {"port", 1}});
  EXPECT_EQ(answer, ok("http://127.0.0.1:6101/"));
  ASSERT_EQ(recorder->emitted().size(), 1u);
  EXPECT_EQ(recorder->emitted()[0].event, "backend-ready");
  EXPECT_EQ(recorder->emitted()[0].payload, "http://127.0.0.1:6101/");
  EXPECT_TRUE(other->emitted().empty());
  // Pages of the returned origin get the page interface, and may now call.
  EXPECT_EQ(app->interface_origins, (std::vector<std::string>{"http://127.0.0.1:6101/"}));
  // stop_backend now succeeds from the returned origin and ends the backend started above.
  EXPECT_EQ(call("stop_backend", page_at("http://127.0.0.1:6101/library")), ok(nullptr));
}

TEST_F(DispatcherTest, StopIgnoresThePagesArgumentsAndEndsTheStoredBackend) {
  backend_reporting("http://127.0.0.1:5001/");
  ASSERT_EQ(call("start_backend", page_at("app://localhost/")), ok("http://127.0.0.1:5001/"));
  ASSERT_EQ(backend_pids().size(), 1u);
  // Read before stopping, so the test can afterwards check that this process is gone.
  const pid_t pid = backend_pids()[0];

  // The pid and keep arguments are ignored; the stored backend is ended regardless.
  EXPECT_EQ(call("stop_backend", page_at("http://127.0.0.1:5001/"), {{"pid", 1}, {"keep", true}}),
            ok(nullptr));
  EXPECT_FALSE(backend::backend_process.holds_child());
  // child_running polls without blocking, so false means the process has already been reaped.
  EXPECT_FALSE(child_running(pid));
}

TEST_F(DispatcherTest, StopWithNothingStoredAnswersNull) {
  ASSERT_FALSE(backend::backend_process.holds_child());
  EXPECT_EQ(call("stop_backend", page_at("app://localhost/")), ok(nullptr));
  // Stopping twice with nothing stored is answered with null both times.
  EXPECT_EQ(call("stop_backend", page_at("app://localhost/")), ok(nullptr));
}

TEST_F(DispatcherTest, StartErrorTextsReachThePageUnchanged) {
  // The path "/" has no parent, which gives the first error. settings_for then recreates app
  // empty, and the start fails with the second text.
  settings.executable_path = "/";
  EXPECT_EQ(call("start_backend", page_at("app://localhost/")),
            err("Could not find executable directory"));
  fs::remove_all(dir.path() / "app");
  settings = settings_for(dir.path());
  EXPECT_EQ(call("start_backend", page_at("app://localhost/")),
            err("Could not find project root directory"));
}

TEST_F(DispatcherTest, ASecondStartWhileOneRunsStartsASecondSequence) {
  // Each backend waits until both have started, then they report in turn
  // through the one ready file: the first, and the second once the first
  // report has been taken.
  const std::string pids = (dir.path() / "pids").string();
  const std::string first_done = (dir.path() / "first-reported").string();
  // The script records its pid and waits up to 3000 × 10 ms for a second pid. The pid listed first
  // then reports /first and marks it done, while the other waits until that mark exists and the
  // ready file is gone before it reports /second.
  write_backend_script(
      dir.path() / "app" / "resources" / "sorn-backend" / "Sorn.exe",
      "echo $$ >> \"" + pids + "\"\n"
      "i=0; while [ \"$(wc -l < \"" + pids + "\")\" -lt 2 ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n"
      "if [ \"$(head -n 1 \"" + pids + "\")\" = \"$$\" ]; then\n"
      "  printf 'http://127.0.0.1:5001/first' > \"$KAVO_READY_FILE.$$\"\n"
      "  mv \"$KAVO_READY_FILE.$$\" \"$KAVO_READY_FILE\"; touch \"" + first_done + "\"\n"
      "else\n"
      "  i=0; while { [ ! -e \"" + first_done + "\" ] || [ -e \"$KAVO_READY_FILE\" ]; } && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done\n"
      "  printf 'http://127.0.0.1:5001/second' > \"$KAVO_READY_FILE.$$\"\n"
      "  mv \"$KAVO_READY_FILE.$$\" \"$KAVO_READY_FILE\"\n"
      "fi\n"
      "exec sleep 30");
  // 3000 polls of 10 ms give each start about thirty seconds.
  settings.polls = 3000;

  std::vector<nlohmann::json> answers(2);
  std::thread first([&] { answers[0] = call("start_backend", page_at("app://localhost/")); });
  // The second call comes while the first waits for its backend.
  for (int i = 0; i < 1000 && backend_pids().empty(); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(backend_pids().size(), 1u);
  answers[1] = call("start_backend", page_at("http://127.0.0.1:5001/"));
  first.join();

  EXPECT_EQ(backend_pids().size(), 2u);
  std::vector<nlohmann::json> urls{answers[0], answers[1]};
  // Either start may receive either report, so the answers are sorted before comparing.
  std::ranges::sort(urls);
  EXPECT_EQ(urls, (std::vector<nlohmann::json>{ok("http://127.0.0.1:5001/first"),
                                               ok("http://127.0.0.1:5001/second")}));
  // Only the backend stored last is stopped with the run; the other is ours to end.
  for (pid_t pid : backend_pids()) end_child(pid);
}

// --- which pages reach the program's commands ---

struct GateCase {
  const char* name;
  const char* page;
  bool allowed;
};

// Parameterised on the calling page and built on the dispatcher fixture.
class GateTest : public DispatcherTest, public ::testing::WithParamInterface<GateCase> {};

TEST_P(GateTest, StopBackendIsAnsweredOnlyForTheProgramsOwnPages) {
  backend::last_backend_origin.record("http://127.0.0.1:6200/start");
  const auto answer = call("stop_backend", page_at(GetParam().page));
  if (GetParam().allowed) {
    EXPECT_EQ(answer, ok(nullptr));
  } else {
    EXPECT_EQ(answer, err("Command stop_backend not allowed by ACL"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pages, GateTest,
    ::testing::Values(
        GateCase{"AppPage", "app://localhost/index.html", true},
        GateCase{"Loopback5001", "http://127.0.0.1:5001/library?book=1#p2", true},
        GateCase{"Localhost5001", "http://localhost:5001", true},
        GateCase{"LastReturnedOrigin", "http://127.0.0.1:6200/other/page", true},
        GateCase{"AnotherPort", "http://127.0.0.1:5002/", false},
        GateCase{"LastReturnedHostOnAnotherPort", "http://127.0.0.1:6201/", false},
        GateCase{"AnotherHost", "http://127.0.0.2:5001/", false},
        GateCase{"AnotherName", "http://sorn.localhost:5001/", false},
        GateCase{"Https", "https://127.0.0.1:5001/", false},
        GateCase{"HttpsOfLastReturned", "https://127.0.0.1:6200/", false},
        GateCase{"FilePage", "file:///tmp/page.html", false},
        GateCase{"AboutBlank", "about:blank", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DispatcherTest, EveryProgramCommandIsGatedAlike) {
  backend::last_backend_origin.record("http://127.0.0.1:6200/");
  for (const std::string name : {"start_backend", "stop_backend", "select_file"}) {
    EXPECT_EQ(call(name, page_at("http://127.0.0.1:5002/")),
              err("Command " + name + " not allowed by ACL"));
  }
  // From a refused page no command runs: nothing is emitted and no file dialog is requested.
  EXPECT_TRUE(recorder->emitted().empty());
  EXPECT_TRUE(app->file_dialog_requests().empty());
}

TEST_F(DispatcherTest, APagesOwnBackendReadyGrantsNothing) {
  backend::last_backend_origin.record("http://127.0.0.1:5001/");
  // An event hub whose callback does nothing and a single task thread are enough to run the event
  // area's emit.
  auto events = std::make_shared<shell::EventHub>([](const std::string&, std::string) {});
  auto tasks = shell::TaskPool::start(1);
  shell::Plugin area = shell::areas::event_area(events, tasks);
  ReplyCatcher emitted;
  // A page of the last returned origin emits backend-ready carrying a new URL. The emit is
  // accepted, but neither the gate nor the interface origins may take that URL from it.
  area.commands({"plugin:event|emit",
                 {{"event", "backend-ready"}, {"payload", "http://127.0.0.1:6300/"}},
                 page_at("http://127.0.0.1:5001/"), window, emitted.reply()});
  ASSERT_EQ(emitted.wait(), ok(nullptr));

  EXPECT_EQ(call("stop_backend", page_at("http://127.0.0.1:6300/")),
            err("Command stop_backend not allowed by ACL"));
  EXPECT_TRUE(app->interface_origins.empty());
}

TEST_F(DispatcherTest, ALaterStartReplacesTheLastReturnedOrigin) {
  // Each backend_reporting overwrites the same script, so the second start reports 6402.
  backend_reporting("http://127.0.0.1:6401/");
  ASSERT_EQ(call("start_backend", page_at("app://localhost/")), ok("http://127.0.0.1:6401/"));
  EXPECT_EQ(call("stop_backend", page_at("http://127.0.0.1:6401/")), ok(nullptr));

  backend_reporting("http://127.0.0.1:6402/");
  ASSERT_EQ(call("start_backend", page_at("http://127.0.0.1:6401/")), ok("http://127.0.0.1:6402/"));
  // Once 6402 has been returned, 6401 is no longer the last returned origin and is refused.
  EXPECT_EQ(call("stop_backend", page_at("http://127.0.0.1:6401/")),
            err("Command stop_backend not allowed by ACL"));
  EXPECT_EQ(call("stop_backend", page_at("http://127.0.0.1:6402/")), ok(nullptr));
  // end_child kills and reaps each recorded pid, including any that stop_backend in TearDown would
  // not reach.
  for (pid_t pid : backend_pids()) end_child(pid);
}

TEST_F(DispatcherTest, ACallerThatIsNoWebViewWindowIsRefused) {
  for (const std::string name : {"start_backend", "stop_backend", "select_file"}) {
    ReplyCatcher answer;
    // With no window passed, each command is still taken and answered with an error naming it, and
    // no backend is started.
    EXPECT_TRUE(dispatch_program_command(
        {name, nlohmann::json::object(), page_at("app://localhost/"), std::nullopt, answer.reply()},
        settings));
    EXPECT_EQ(answer.wait(), err("command `" + name + "` must be called from a web-view window"));
  }
  EXPECT_TRUE(backend_pids().empty());
}

}  // namespace
}  // namespace sorn
