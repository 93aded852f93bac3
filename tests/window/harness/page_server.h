#pragma once
// The test's web server for hostile pages: the same pages on every port it
// listens on (127.0.0.1 and ::1, so "localhost" reaches it too), and what
// pages report back. A page reports by posting JSON text to /report/<name>;
// pages that have no page interface can report nothing else, and the test
// trusts nothing that a page says about itself beyond that.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace sorn::window_test {

// A loopback port that nothing listens on now.
int free_local_port();

// Kept first in every test page: `report(name, value)` with the fetch and
// JSON.stringify that the page had before its own script could replace them,
// `outcome(promise)` ({ok: value} or {err: text}) and `nest(levels)`;
// uncaught errors are reported as "page-error".
extern const std::string_view page_reporter_script;

// A page of the test: the reporter first, then `script`.
std::string test_page(std::string_view script, std::string_view body = "");

class PageServer {
 public:
  // Throws std::runtime_error when a port cannot be bound.
  explicit PageServer(std::vector<int> ports);
  ~PageServer();
  PageServer(const PageServer&) = delete;
  PageServer& operator=(const PageServer&) = delete;

  // Serves `html` at `path` ("/page.html") on every port, never cached.
  void serve(const std::string& path, std::string html);

  // The first report named `name` (any port), parsed; nothing after `timeout`.
  std::optional<nlohmann::json> wait_for_report(const std::string& name,
                                                std::chrono::milliseconds timeout);
  // Every report named `name` so far, in the order they came.
  std::vector<nlohmann::json> reports(const std::string& name) const;
  // Every request so far, as "GET http://127.0.0.1:5001/page.html".
  std::vector<std::string> requests() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace sorn::window_test
