#pragma once
// The base of the tests that show hostile pages to the shell probe (the
// shell with the program's real context, see tests/window/shell_probe.cpp):
// the probe, its "PROBE {...}" report lines, the test's web server on the
// backend's port and on a foreign one, and a real click for user gestures.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/window/harness/page_server.h"
#include "tests/window/harness/window_test.h"

namespace sorn::window_test {

using namespace std::chrono_literals;

inline constexpr auto page_timeout = std::chrono::milliseconds(40s);

class ProbePageTest : public WindowTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The probe with `environment` added to the test's own.
  ChildProcess& launch_probe(std::vector<std::pair<std::string, std::string>> environment = {});

  // The server: on the backend's port 5001 and on foreign_port().
  PageServer& server() { return *server_; }
  int foreign_port() const { return foreign_port_; }
  // "http://127.0.0.1:5001" + path, and the same on the foreign port, by
  // address or by the name "localhost".
  static std::string backend_url(const std::string& path);
  std::string foreign_url(const std::string& path) const;
  std::string foreign_localhost_url(const std::string& path) const;

  // The server's report `name`; a test failure when none comes in time.
  nlohmann::json page_report(const std::string& name, std::chrono::milliseconds timeout = page_timeout);

  // A left click at (x, y) inside `window`, through the X server's test
  // input, which pages see as a real user gesture.
  void click(xwin::WindowId window, int x, int y);

 private:
  int foreign_port_ = 0;
  std::unique_ptr<PageServer> server_;
};

// Defines `surveyDocument(from)` for a page: what the document has of the
// page interface (window.__SORN__, the event dispatcher, the message
// handler), and, where it can post to the handler, what WebKit answered to
// messages with guessed keys, each of which would have the probe report
// {"page": "guess", "from": from} had it run.
extern const std::string_view document_survey_script;

// A document's survey showing no page interface, and only WebKit's own
// `undefined` for every guessed message it posted.
void expect_no_interface(const nlohmann::json& survey);
// No message with a guessed key ran: the probe printed no "guess" report.
void expect_no_guess_ran(const ChildProcess& probe);

// The probe's report whose "page" is `page`; nothing after `timeout`.
std::optional<nlohmann::json> probe_report(ChildProcess& probe, const std::string& page,
                                           std::chrono::milliseconds timeout = page_timeout);
// Every report the probe has printed so far.
std::vector<nlohmann::json> probe_reports(const ChildProcess& probe);

}  // namespace sorn::window_test
