/*
 * Runs the shell probe alongside a PageServer that listens on the backend's port and on a free
 * foreign port, and reads back what both sides saw. Pages report to the server, while the probe
 * prints "PROBE {...}" lines on stderr that parse_report turns into JSON. SetUp builds the window
 * harness before the server, and TearDown ends the probe before the server goes.
 */
#include "tests/window/harness/probe_page_test.h"

#include "context/fixed_values.h"

namespace sorn::window_test {
namespace {

// The prefix of a probe report line, ending with the report's opening brace and first quote, so a
// line must hold a JSON object right after "PROBE " to count.
constexpr std::string_view report_opening = "PROBE {\"";

std::optional<nlohmann::json> parse_report(const std::string& line) {
  auto at = line.find(report_opening);
  if (at == std::string::npos) return std::nullopt;
  // Steps back two characters over the `{"` so parsing starts at the brace: in `PROBE {"page":1}`
  // the prefix sits at 0 with size 8, so parsing starts at 6. Parsing without exceptions gives a
  // discarded value for malformed JSON.
  auto report = nlohmann::json::parse(line.substr(at + report_opening.size() - 2), nullptr, false);
  if (report.is_discarded()) return std::nullopt;
  return report;
}

}  // namespace

const std::string_view document_survey_script = R"JS(
const surveyDocument = async (from) => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.sorn;
  const survey = {
    href: location.href,
    sorn: typeof window.__SORN__,
    dispatch: typeof window.__SORN_EVENT_DISPATCH__,
    handler: typeof handler,
    answers: [],
  };
  if (!handler) return survey;
  const args = { page: 'guess', from };
  const messages = ['', '0'.repeat(32), 'f'.repeat(32), 'undefined', '__SORN_PAGE_KEY__'].map(
      (key) => `{"key":"${key}","cmd":"probe_report","args":${JSON.stringify(args)}}`);
  messages.push(JSON.stringify({ cmd: 'probe_report', args }));
  messages.push({ key: '0'.repeat(32), cmd: 'probe_report', args });
  for (const message of messages) {
    try {
      const answer = await handler.postMessage(message);
      survey.answers.push(answer === undefined ? 'undefined' : JSON.stringify(answer));
    } catch (error) {
      survey.answers.push('threw ' + error);
    }
  }
  return survey;
};
)JS";

void ProbePageTest::SetUp() {
  WindowTest::SetUp();
  // A failed base SetUp, such as one with no display, leaves the server unset, so nothing here
  // runs on a half-built fixture.
  if (HasFatalFailure()) return;
  foreign_port_ = free_local_port();
  server_ = std::make_unique<PageServer>(
      std::vector<int>{std::stoi(std::string(context::backend_port)), foreign_port_});
}

void ProbePageTest::TearDown() {
  WindowTest::TearDown();  // the probe ends before the server
  server_.reset();
}

ChildProcess& ProbePageTest::launch_probe(
    std::vector<std::pair<std::string, std::string>> environment) {
  return launch({.program = SHELL_PROBE, .environment = std::move(environment)});
}

std::string ProbePageTest::backend_url(const std::string& path) {
  return "http://127.0.0.1:" + std::string(context::backend_port) + path;
}

std::string ProbePageTest::foreign_url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(foreign_port_) + path;
}

std::string ProbePageTest::foreign_localhost_url(const std::string& path) const {
  return "http://localhost:" + std::to_string(foreign_port_) + path;
}

nlohmann::json ProbePageTest::page_report(const std::string& name,
                                          std::chrono::milliseconds timeout) {
  auto report = server_->wait_for_report(name, timeout);
  if (!report) {
    // ADD_FAILURE is non-fatal, so the test carries on with an empty object. The message holds the
    // pages' own errors and every request, so the missing report can be traced.
    ADD_FAILURE() << "no report \"" << name << "\" from a page; page errors: "
                  << nlohmann::json(server_->reports("page-error")).dump()
                  << "; requests: " << nlohmann::json(server_->requests()).dump();
    return nlohmann::json::object();
  }
  return *report;
}

void ProbePageTest::click(xwin::WindowId window, int x, int y) {
  ChildProcess xdotool({.program = "/usr/bin/xdotool",
                        .arguments = {"mousemove", "--sync", "--window", std::to_string(window),
                                      std::to_string(x), std::to_string(y), "click", "1"}});
  // --sync makes xdotool wait until the pointer has reached the spot before it clicks.
  EXPECT_EQ(xdotool.wait_for_exit(10s), 0) << "xdotool failed";
}

void expect_no_interface(const nlohmann::json& survey) {
  // A missing field reads as "" and so fails too. When the page had no handler, its answers list
  // is empty and the loop checks nothing.
  EXPECT_EQ(survey.value("sorn", ""), "undefined") << survey.dump();
  EXPECT_EQ(survey.value("dispatch", ""), "undefined") << survey.dump();
  for (const auto& answer : survey.value("answers", nlohmann::json::array())) {
    EXPECT_EQ(answer, "undefined") << survey.dump();
  }
}

void expect_no_guess_ran(const ChildProcess& probe) {
  // Only the lines the probe has printed by the time of the call are checked.
  for (const auto& report : probe_reports(probe)) {
    EXPECT_NE(report.value("page", ""), "guess") << report.dump();
  }
}

std::optional<nlohmann::json> probe_report(ChildProcess& probe, const std::string& page,
                                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::size_t from = 0;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The time left is recomputed on each pass, so reports for other pages cannot stretch the
    // whole wait beyond `timeout`.
    if (left.count() <= 0) return std::nullopt;
    auto line = probe.wait_for_line(std::string(report_opening), left, from);
    if (!line) return std::nullopt;
    if (auto report = parse_report(line->text); report && report->value("page", "") == page) {
      return report;
    }
    // A report for another page, or one that did not parse, is passed over by searching again from
    // the line after it.
    from = line->index + 1;
  }
}

std::vector<nlohmann::json> probe_reports(const ChildProcess& probe) {
  std::vector<nlohmann::json> reports;
  for (const auto& line : probe.stderr_lines()) {
    if (auto report = parse_report(line)) reports.push_back(std::move(*report));
  }
  return reports;
}

}  // namespace sorn::window_test
