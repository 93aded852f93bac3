// Fault runs: the real program with the stand-in backend beside it, and
// faults put in at random moments: the backend killed during the
// handshake, a page that floods the command channel and the event bus, a
// page that starts a backend while the automatic start waits, and the
// window closed in the middle of each. Pages act through scripts that the
// test hands to the program's own page (page_scripts.h).
//
// The moments come from a seed that every test prints; a failing run is
// repeated with SORN_FAULT_SEED=<seed>. SORN_FAULT_RUNS sets the number of
// kill runs, for a longer search than the suite's.

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backend/ready_file.h"
#include "tests/window/harness/page_scripts.h"
#include "tests/window/harness/page_server.h"
#include "tests/window/harness/processes.h"
#include "tests/window/harness/window_test.h"

namespace sorn::window_test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr auto window_timeout = 30s;
constexpr auto outcome_timeout = 20s;
constexpr auto page_timeout = 15s;
constexpr auto exit_timeout = 15s;
constexpr auto port_timeout = 10s;
constexpr int backend_port = 5001;
const std::string backend_url = "http://127.0.0.1:5001/";

const std::string started_line = "Backend started successfully at: ";
const std::string failed_line = "Failed to start backend: ";

int setting(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::stoi(text) : fallback;
}

std::string exited_with(int code) {
  return "Backend process exited with status: ExitStatus(ExitStatus(" + std::to_string(code) + "))";
}

// What the loading page shows, or where the window went instead.
constexpr const char* page_state_script = R"JS(
const box = document.getElementById('error');
const status = document.getElementById('status');
return { view: view_uri, href: location.href, status: status ? status.textContent : null,
         error: box && box.classList.contains('show') ? box.textContent : null };
)JS";

// The backend that `sorn` started, not one of `known`: a child of the
// program running "Sorn.exe" (WebKit's helpers are its children too, and a
// forking backend's child runs the same script one level further down).
std::optional<pid_t> backend_of(pid_t sorn, std::vector<pid_t> known = {}) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  do {
    for (pid_t child : children_of(sorn)) {
      if (std::find(known.begin(), known.end(), child) == known.end() &&
          command_line_of(child).find("Sorn.exe") != std::string::npos) {
        return child;
      }
    }
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return std::nullopt;
}

bool group_ends_within(pid_t group, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (group_is_running(group)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// One run of the program: its own copy of the page-script folder, its
// window, and at its end everything it started ended with it.
struct ProgramRun {
  std::unique_ptr<PageScripts> page;
  std::unique_ptr<ChildProcess> sorn;
  xwin::WindowId window = 0;
};

class FaultRunTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    if (HasFatalFailure()) return;
    app_ = temp_dir() / "app";
    fs::create_directories(app_ / "resources" / "sorn-backend");
    fs::copy_file(SORN_PROGRAM, app_ / "sorn");
    fs::copy_file(STANDIN_BACKEND, app_ / "resources" / "sorn-backend" / "Sorn.exe");
    seed_ = static_cast<unsigned>(setting("SORN_FAULT_SEED", static_cast<int>(std::random_device{}() >> 1)));
    std::cout << "fault runs: seed " << seed_ << " (repeat with SORN_FAULT_SEED=" << seed_ << ")"
              << std::endl;
    RecordProperty("seed", std::to_string(seed_));
    random_.seed(seed_);
  }

  // The program with the stand-in beside it, which inherits `environment`.
  // Fails the test when the program shows no window.
  ProgramRun start_run(std::vector<std::pair<std::string, std::string>> environment = {}) {
    // A backend ended with the run before may close its socket a moment later.
    const auto deadline = std::chrono::steady_clock::now() + port_timeout;
    while (local_port_accepts(backend_port) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_FALSE(local_port_accepts(backend_port)) << "port " << backend_port << " is still taken";
    ProgramRun run;
    run.page = std::make_unique<PageScripts>(temp_dir() / ("scripts-" + std::to_string(++runs_)));
    const auto module = run.page->environment();
    environment.insert(environment.end(), module.begin(), module.end());
    run.sorn = std::make_unique<ChildProcess>(
        with_test_settings({.program = app_ / "sorn", .environment = std::move(environment)}));
    const auto window = x_server().find_window("Sorn", run.sorn->pid(), window_timeout);
    EXPECT_TRUE(window) << "no window titled \"Sorn\" appeared";
    run.window = window.value_or(0);
    return run;
  }

  std::optional<json> page_state(ProgramRun& run) {
    auto state = run.page->run(*run.sorn, page_state_script, page_timeout);
    if (!state || !*state) return std::nullopt;
    return **state;
  }

  // Looks at the page until `shows` holds; the last state it saw.
  json wait_for_page(ProgramRun& run, const std::function<bool(const json&)>& shows) {
    json seen;
    const auto deadline = std::chrono::steady_clock::now() + page_timeout;
    do {
      if (auto state = page_state(run)) {
        seen = *state;
        if (shows(seen)) break;
      }
      std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return seen;
  }

  void expect_page_shows_failure(ProgramRun& run, const std::string& text) {
    const json seen = wait_for_page(run, [&](const json& state) { return state["error"] == "Detail: " + text; });
    EXPECT_EQ(seen["error"], "Detail: " + text) << "the loading page shows " << seen.dump();
  }

  // The window went to `url`; whether the page there loaded depends on
  // whether its backend still serves.
  void expect_page_left_for(ProgramRun& run, const std::string& url) {
    const json seen = wait_for_page(run, [&](const json& state) { return state["view"] == url; });
    EXPECT_EQ(seen["view"], url) << "the window did not go to the backend: " << seen.dump();
  }

  void expect_backend_page_shown(ProgramRun& run, const std::string& url) {
    const json seen = wait_for_page(run, [&](const json& state) { return state["href"] == url; });
    EXPECT_EQ(seen["href"], url) << "the window does not show the backend's page: " << seen.dump();
  }

  // Sends the close request; the program ends by itself, with 0.
  void close_window(ProgramRun& run) {
    const auto sent = x_server().send_close_request(run.window);
    EXPECT_TRUE(sent) << sent.error();
    EXPECT_EQ(run.sorn->wait_for_exit(exit_timeout), 0) << "the program did not end well on the close";
  }

  bool printed(const ProgramRun& run, const std::string& prefix) const {
    for (const std::string& line : run.sorn->stderr_lines()) {
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }

  int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool chance(double probability) { return std::bernoulli_distribution(probability)(random_); }

 private:
  fs::path app_;
  int runs_ = 0;
  unsigned seed_ = 0;
  std::mt19937 random_;
};

// --- the backend killed during the handshake ---

// The handshake's steps, in order, which the test can see: a fault comes a
// random while after one of them, so that every step is hit however slow
// the machine starts the backend.
enum class Step { launched, serving, file_written, file_read, announced };
constexpr int step_count = 5;
constexpr const char* step_names[step_count] = {"launch", "serving", "ready file written",
                                                "ready file read", "announcement"};

struct Moment {
  Step after;
  int plus_ms;
};

std::string describe(const Moment& moment) {
  return std::to_string(moment.plus_ms) + " ms after the " + step_names[static_cast<int>(moment.after)];
}

struct KillPlan {
  int write_delay_ms;  // the stand-in's pause between serving and writing its ready file
  bool forks;          // the stand-in serves from a child that stays in its group
  bool whole_group;    // the signal goes to the backend's group, else to its first process
  int signal;
  Moment kill;
  std::optional<Moment> close;  // the window closed too

  std::string describe() const {
    std::ostringstream text;
    text << "write delay " << write_delay_ms << " ms, " << (forks ? "forking" : "single")
         << " backend, signal " << signal << " to its " << (whole_group ? "group" : "first process")
         << " " << sorn::window_test::describe(kill);
    if (close) text << ", window closed " << sorn::window_test::describe(*close);
    return text.str();
  }
};

class BackendKilledTest : public FaultRunTest {
 protected:
  Moment random_moment() {
    return {static_cast<Step>(uniform(0, step_count - 1)), uniform(0, 400)};
  }

  KillPlan random_plan() {
    KillPlan plan{};
    plan.write_delay_ms = uniform(0, 600);
    plan.forks = chance(0.5);
    plan.whole_group = chance(0.5);
    plan.signal = chance(0.5) ? SIGKILL : SIGTERM;
    plan.kill = random_moment();
    if (chance(1.0 / 3)) plan.close = random_moment();
    return plan;
  }

  // Waits until `step` of the run's handshake has passed, or the handshake
  // or the program has ended before it (an earlier fault may end either);
  // fails the test when none of these comes.
  void wait_for_step(ProgramRun& run, Step step) {
    const fs::path ready_file = temp_dir() / backend::ready_file_name;
    auto passed = [&] {
      switch (step) {
        case Step::launched: return true;
        case Step::serving: return local_port_accepts(backend_port);
        // The program deletes the file once read, maybe before the test saw it.
        case Step::file_written: return fs::exists(ready_file) || printed(run, "Ready file found!");
        case Step::file_read: return printed(run, "Ready file found!");
        case Step::announced: return printed(run, started_line);
      }
      return false;
    };
    auto ended = [&] { return printed(run, failed_line) || run.sorn->wait_for_exit(0ms); };
    const auto deadline = std::chrono::steady_clock::now() + outcome_timeout;
    while (!passed() && !ended()) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the handshake never passed the " << step_names[static_cast<int>(step)];
        return;
      }
      std::this_thread::sleep_for(2ms);
    }
  }

  void kill_run(const KillPlan& plan);
};

void BackendKilledTest::kill_run(const KillPlan& plan) {
  std::vector<std::pair<std::string, std::string>> environment{
      {"STANDIN_WRITE_DELAY_MS", std::to_string(plan.write_delay_ms)}};
  if (plan.forks) environment.emplace_back("STANDIN_FORK", "stay");
  ProgramRun run = start_run(environment);
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(run.sorn->wait_for_line("Waiting for backend ready file at: ", window_timeout))
      << "the backend was never started";
  const auto backend = backend_of(run.sorn->pid());
  ASSERT_TRUE(backend) << "no child of the program runs Sorn.exe";

  // The faults in the order of their moments.
  auto kill_backend = [&] { ::kill(plan.whole_group ? -*backend : *backend, plan.signal); };
  // Stored before the close for sure once the start's last line was out;
  // one stored while the close is under way may stay, as one still starting.
  bool stored_before_close = false;
  auto close = [&] {
    stored_before_close = printed(run, started_line);
    const auto sent = x_server().send_close_request(run.window);
    EXPECT_TRUE(sent) << sent.error();
  };
  std::vector<std::pair<Moment, std::function<void()>>> faults{{plan.kill, kill_backend}};
  if (plan.close) faults.emplace_back(*plan.close, close);
  std::stable_sort(faults.begin(), faults.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first.after, a.first.plus_ms) < std::pair(b.first.after, b.first.plus_ms);
  });
  for (const auto& [moment, fault] : faults) {
    wait_for_step(run, moment.after);
    ASSERT_FALSE(HasFailure());
    std::this_thread::sleep_for(std::chrono::milliseconds(moment.plus_ms));
    fault();
  }

  if (plan.close) {
    // Whatever the start had come to, the program ends at once.
    EXPECT_EQ(run.sorn->wait_for_exit(exit_timeout), 0) << "the program did not end well on the close";
  } else {
    const auto outcome = run.sorn->wait_for_line_matching(
        [](const std::string& line) {
          return line.starts_with(started_line) || line.starts_with(failed_line);
        },
        outcome_timeout);
    ASSERT_TRUE(outcome) << "the start came to no end";
    if (outcome->text.starts_with(started_line)) {
      EXPECT_EQ(outcome->text, started_line + backend_url);
      expect_page_left_for(run, backend_url);
    } else {
      const std::string error = exited_with(128 + plan.signal);
      EXPECT_EQ(outcome->text, failed_line + error);
      expect_page_shows_failure(run, error);
    }
    EXPECT_FALSE(run.sorn->wait_for_exit(0ms)) << "the program ended after the start";
    stored_before_close = outcome->text.starts_with(started_line);
    close_window(run);
  }
  // A backend still starting or failed is left running; a stored one ends
  // with the window, with whatever it started.
  if (stored_before_close) {
    EXPECT_TRUE(group_ends_within(*backend, exit_timeout))
        << "the stored backend's group " << *backend << " outlived the window";
  }
}

TEST_F(BackendKilledTest, EveryRunEndsInAnAnnouncementOrAFailureAndTheStoredBackendGoesWithTheWindow) {
  const int runs = setting("SORN_FAULT_RUNS", 20);
  for (int i = 1; i <= runs; ++i) {
    const KillPlan plan = random_plan();
    std::cout << "kill run " << i << ": " << plan.describe() << std::endl;
    SCOPED_TRACE("kill run " + std::to_string(i) + ": " + plan.describe());
    kill_run(plan);
    // The first failing run is the one to repeat.
    if (HasFailure()) break;
  }
}

// --- a page that floods the command channel and the event bus ---

// Keeps 128 calls in flight for `duration` ms and at least `min_calls`
// calls: commands with a known answer and events that come back to the
// page's own listener, each carrying 64 KiB, so that a program that kept
// any part of a message would grow far beyond what it may. Answers what
// went wrong, not what went right.
constexpr int flood_min_calls = 800;
std::string flood_script(int duration_ms) {
  return "const DURATION = " + std::to_string(duration_ms) +
         ", MIN_CALLS = " + std::to_string(flood_min_calls) + ";\n" + R"JS(
const sorn = window.__SORN__;
if (location.href !== 'http://127.0.0.1:5001/') return { wrong_page: location.href };
const outcome = (promise) => promise.then((ok) => ({ ok: ok === undefined ? null : ok }),
                                          (err) => ({ err }));
const pad = 'x'.repeat(65536);
const heard = new Map();
let bad_payloads = 0;
const listener = await sorn.event.listen('flood', (event) => {
  const { i, text } = event.payload;
  if (text !== pad) bad_payloads++;
  heard.set(i, (heard.get(i) || 0) + 1);
});
let emitted = 0;
const own = [
  [() => sorn.event.emit('flood', { i: emitted++, text: pad }), { ok: null }],
  [() => sorn.core.invoke('no_such_command', { text: pad }), { err: 'Command no_such_command not found' }],
  [() => sorn.core.invoke('plugin:fs|read_text_file', { path: '/etc/hostname', text: pad }),
   { err: 'Command plugin:fs|read_text_file not allowed by ACL' }],
  [() => sorn.core.invoke('plugin:event|unlisten', { event: 'flood', eventId: -1, text: pad }),
   { err: 'invalid args `eventId` for command `unlisten`: expected a listener id' }],
  [async () => sorn.event.unlisten('churn', await sorn.event.listen('churn', () => {})), { ok: null }],
];
// Events that the program itself listens to, rarer: each has the program
// evaluate a script in the page up to three times.
const program = [
  [() => sorn.event.emit('frontend-ready', { text: pad }), { ok: null }],
  [() => sorn.event.emit('backend-ready', pad), { ok: null }],
  [() => sorn.event.emit('host://url', pad), { ok: null }],
];
const cases = [...own, ...own, ...own, ...program];
let calls = 0;
const wrong = [];
const deadline = Date.now() + DURATION, cap = Date.now() + 30000;
const worker = async () => {
  while ((Date.now() < deadline || calls < MIN_CALLS) && Date.now() < cap) {
    const [call, expected] = cases[calls++ % cases.length];
    const got = await outcome(call());
    if (JSON.stringify(got) !== JSON.stringify(expected)) wrong.push(got);
  }
};
await Promise.all(Array.from({ length: 128 }, worker));
// Every event emitted comes back once, in its time.
const settled = Date.now() + 10000;
while (heard.size < emitted && Date.now() < settled) await new Promise((r) => setTimeout(r, 20));
await sorn.event.unlisten('flood', listener);
let repeated = 0;
for (const count of heard.values()) if (count !== 1) repeated++;
return { calls, emitted, heard: heard.size, repeated, bad_payloads,
         wrong: wrong.length, first_wrong: wrong.slice(0, 3) };
)JS";
}

void expect_flood_answered_right(const std::optional<Result<json>>& answer) {
  ASSERT_TRUE(answer) << "the flood never ended";
  ASSERT_TRUE(*answer) << "the flood failed: " << answer->error();
  const json& result = **answer;
  std::cout << "flood: " << result.dump() << std::endl;
  EXPECT_GE(result.value("calls", 0), flood_min_calls) << result.dump();
  EXPECT_EQ(result["wrong"], 0) << result.dump();
  EXPECT_EQ(result["heard"], result["emitted"]) << "events were lost: " << result.dump();
  EXPECT_EQ(result["repeated"], 0) << result.dump();
  EXPECT_EQ(result["bad_payloads"], 0) << result.dump();
}

class PageFloodTest : public FaultRunTest {
 protected:
  // A run whose window shows the backend's page; the backend it stored.
  std::optional<pid_t> start_on_backend_page(ProgramRun& run) {
    run = start_run();
    if (HasFailure()) return std::nullopt;
    EXPECT_TRUE(run.sorn->wait_for_line(started_line + backend_url, outcome_timeout));
    auto backend = backend_of(run.sorn->pid());
    EXPECT_TRUE(backend) << "no child of the program runs Sorn.exe";
    expect_backend_page_shown(run, backend_url);
    return backend;
  }
};

constexpr int flood_ms = 3000;
// A flood leaves work behind: the program's listeners evaluate a script in
// the page several times for each announcement, and the page waits for its
// turn behind them.
constexpr auto flood_timeout = 90s;
// Room for what the allocator keeps after a burst; a flood that leaked by
// the call would be well above it.
constexpr long rss_slack_kib = 16 * 1024;

TEST_F(PageFloodTest, EveryAnswerIsRightMemoryComesBackAndTheWindowStillAnswers) {
  ProgramRun run;
  const auto backend = start_on_backend_page(run);
  ASSERT_FALSE(HasFailure());

  // The program's own threads that run for good (the toolkit's and the
  // web engine's have names of their own): counted once the one that the
  // start's announcement started has ended.
  ASSERT_TRUE(run.sorn->wait_for_line("userAgentData override script injection completed",
                                      outcome_timeout));
  const int threads = threads_named(run.sorn->pid(), "sorn");
  // Memory is measured once the work that a flood leaves behind is done:
  // the threads that the program's listeners started for its events have
  // ended, and the window answers a command again, right.
  auto settled_resident_kib = [&]() -> std::optional<long> {
    const auto deadline = std::chrono::steady_clock::now() + outcome_timeout;
    while (threads_named(run.sorn->pid(), "sorn") > threads &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
    }
    const auto answer = run.page->run(*run.sorn, R"JS(
try { return { ok: await window.__SORN__.core.invoke('no_such_command') }; }
catch (error) { return { err: error }; }
)JS", flood_timeout);
    EXPECT_TRUE(answer && *answer) << "the window no longer answers";
    if (!answer || !*answer) return std::nullopt;
    EXPECT_EQ(**answer, json({{"err", "Command no_such_command not found"}}));
    return resident_kib(run.sorn->pid());
  };

  // The first burst brings the program's pools and caches to their size.
  expect_flood_answered_right(run.page->run(*run.sorn, flood_script(flood_ms), flood_timeout));
  ASSERT_FALSE(HasFailure());
  const auto before = settled_resident_kib();
  ASSERT_TRUE(before);
  expect_flood_answered_right(run.page->run(*run.sorn, flood_script(flood_ms), flood_timeout));
  ASSERT_FALSE(HasFailure());
  const auto after = settled_resident_kib();
  ASSERT_TRUE(after);
  std::cout << "resident memory: " << *before << " KiB before, " << *after << " KiB after" << std::endl;
  EXPECT_LE(*after, *before + rss_slack_kib) << "the program kept what the flood brought";
  close_window(run);
  EXPECT_TRUE(group_ends_within(*backend, exit_timeout)) << "the stored backend outlived the window";
}

TEST_F(PageFloodTest, WindowClosedDuringTheFlood) {
  ProgramRun run;
  const auto backend = start_on_backend_page(run);
  ASSERT_FALSE(HasFailure());
  run.page->send(flood_script(10000));
  const int close_after_ms = uniform(300, 3000);
  std::cout << "window closed after " << close_after_ms << " ms of flood" << std::endl;
  std::this_thread::sleep_for(std::chrono::milliseconds(close_after_ms));
  close_window(run);
  EXPECT_TRUE(group_ends_within(*backend, exit_timeout)) << "the stored backend outlived the window";
}

// --- a page that starts a backend while the automatic start waits ---

constexpr const char* start_backend_script = R"JS(
if (!window.__SORN__) return { no_interface: location.href };
try { return { ok: await window.__SORN__.core.invoke('start_backend') }; }
catch (error) { return { err: error }; }
)JS";

// Every backend of the run serves as soon as it can and holds its ready file
// back until the test releases it, so the automatic start waits as long as
// the test needs. Only one backend gets the port; the others exit with 1.
class PageStartTest : public FaultRunTest {
 protected:
  // A run whose automatic start waits; its backend, which serves once
  // `until_serving` is asked for.
  std::optional<pid_t> start_waiting(ProgramRun& run, bool until_serving) {
    run = start_run({{"STANDIN_WRITE_AFTER", release_file().string()}});
    if (HasFailure()) return std::nullopt;
    EXPECT_TRUE(run.sorn->wait_for_line("Waiting for backend ready file at: ", window_timeout));
    // The page has the page interface once it has said frontend-ready; on a
    // busy machine the fallback may have started the backend before.
    EXPECT_TRUE(run.sorn->wait_for_line("Frontend ready, starting backend...", window_timeout));
    auto automatic = backend_of(run.sorn->pid());
    EXPECT_TRUE(automatic) << "no child of the program runs Sorn.exe";
    if (!until_serving) return automatic;
    const auto deadline = std::chrono::steady_clock::now() + outcome_timeout;
    while (!local_port_accepts(backend_port) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(local_port_accepts(backend_port)) << "the automatic start's backend does not serve";
    return automatic;
  }

  fs::path release_file() const { return temp_dir() / "release-ready-file"; }
  void release_ready_file() const { std::ofstream(release_file()).close(); }
};

// The page's backend finds the port taken and exits; the page hears that,
// and the automatic start still ends on its own backend, which is the one
// the window close stops.
TEST_F(PageStartTest, ThePageGetsItsOwnStartsFailureAndTheAutomaticStartGoesOn) {
  ProgramRun run;
  const auto automatic = start_waiting(run, true);
  ASSERT_FALSE(HasFailure());

  const auto answer = run.page->run(*run.sorn, start_backend_script, outcome_timeout);
  ASSERT_TRUE(answer && *answer) << "the page's start_backend got no answer";
  EXPECT_EQ(**answer, json({{"err", exited_with(1)}}));
  EXPECT_FALSE(printed(run, started_line)) << "the automatic start ended before the page's";

  release_ready_file();
  EXPECT_TRUE(run.sorn->wait_for_line(started_line + backend_url, outcome_timeout));
  expect_backend_page_shown(run, backend_url);
  close_window(run);
  EXPECT_TRUE(group_ends_within(*automatic, exit_timeout)) << "the stored backend outlived the window";
}

// Both backends start at about the same time and race for the port: the
// loser's start fails with its exit, the winner's ends on the backend's
// page, whichever start it was, and the winner goes with the window.
TEST_F(PageStartTest, ThePageAndTheAutomaticStartRaceForThePort) {
  ProgramRun run;
  const auto automatic = start_waiting(run, false);
  ASSERT_FALSE(HasFailure());
  const int call = run.page->send(start_backend_script);

  // The loser's end is known before the winner may write: the page's answer
  // or the automatic start's failure.
  std::optional<Result<json>> answer;
  const auto deadline = std::chrono::steady_clock::now() + outcome_timeout;
  while (!printed(run, failed_line) && std::chrono::steady_clock::now() < deadline) {
    answer = run.page->answer(*run.sorn, call, 20ms);
    if (answer) break;
  }
  ASSERT_TRUE(answer || printed(run, failed_line)) << "neither start failed";
  const bool page_lost = answer.has_value();
  std::cout << (page_lost ? "the automatic start" : "the page's start") << " got the port" << std::endl;
  release_ready_file();
  if (!answer) answer = run.page->answer(*run.sorn, call, outcome_timeout);
  ASSERT_TRUE(answer && *answer) << "the page's start_backend got no answer";
  const auto outcome = run.sorn->wait_for_line_matching(
      [](const std::string& line) { return line.starts_with(started_line) || line.starts_with(failed_line); },
      outcome_timeout);
  ASSERT_TRUE(outcome) << "the automatic start came to no end";

  if (page_lost) {
    EXPECT_EQ(**answer, json({{"err", exited_with(1)}}));
    EXPECT_EQ(outcome->text, started_line + backend_url);
  } else {
    EXPECT_EQ(**answer, json({{"ok", backend_url}}));
    EXPECT_EQ(outcome->text, failed_line + exited_with(1));
  }
  expect_backend_page_shown(run, backend_url);
  const auto winner = page_lost ? automatic : backend_of(run.sorn->pid(), {*automatic});
  ASSERT_TRUE(winner) << "the backend that got the port is not the program's";
  close_window(run);
  EXPECT_TRUE(group_ends_within(*winner, exit_timeout)) << "the stored backend outlived the window";
}

// The close comes while the page's start holds the main loop: it is taken
// once that start has ended, and the program ends without waiting for the
// automatic start, whose backend it has not stored.
TEST_F(PageStartTest, WindowClosedWhileThePagesStartRuns) {
  ProgramRun run;
  const auto automatic = start_waiting(run, true);
  ASSERT_FALSE(HasFailure());
  const auto first_wait = run.sorn->wait_for_line("Waiting for backend ready file at: ", 0ms);
  ASSERT_TRUE(first_wait);

  run.page->send(start_backend_script);
  ASSERT_TRUE(run.sorn->wait_for_line("Waiting for backend ready file at: ", page_timeout,
                                      first_wait->index + 1))
      << "the page's start did not begin";
  close_window(run);
  EXPECT_FALSE(printed(run, started_line));
  EXPECT_TRUE(is_running(*automatic)) << "the backend still starting was stopped";
}

}  // namespace
}  // namespace sorn::window_test
