// Pages and the command channel in the real web view: the app page reaches
// exactly its granted commands, a page of another origin none, and the
// loading page looks as it should.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "context/app_context.h"
#include "tests/window/harness/window_test.h"

namespace sorn::window_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto page_timeout = 40s;

nlohmann::json probe_report(ChildProcess& probe, const std::string& page) {
  auto line = probe.wait_for_line("PROBE {\"", page_timeout);
  for (std::size_t from = 0; line; line = probe.wait_for_line("PROBE {\"", page_timeout, from)) {
    auto report = nlohmann::json::parse(line->text.substr(line->text.find('{')));
    if (report.value("page", "") == page) return report;
    from = line->index + 1;
  }
  ADD_FAILURE() << "no report from the " << page << " page";
  return nlohmann::json::object();
}

int free_local_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

class PageSideTest : public WindowTest {
 protected:
  ChildProcess& launch_probe(std::vector<std::pair<std::string, std::string>> environment = {}) {
    return launch({.program = SHELL_PROBE, .environment = std::move(environment)});
  }
};

TEST_F(PageSideTest, AppPageReachesGrantedCommandsOnlyAndFramesGetNoInterface) {
  auto& probe = launch_probe();
  ASSERT_TRUE(probe.wait_for_line("PROBE-FRONTEND-READY {}", page_timeout))
      << "the loading page never emitted frontend-ready";
  auto report = probe_report(probe, "app");
  EXPECT_EQ(report["origin"], "app://localhost/index.html");
  EXPECT_TRUE(report["listen"].contains("ok")) << report.dump();
  EXPECT_EQ(report["set_title"],
            (nlohmann::json{{"err", "Command plugin:window|set_title not allowed by ACL"}}));
  EXPECT_EQ(report["frame_has_interface"], false);
  EXPECT_EQ(report["echo"], nlohmann::json::parse(R"({"text": "\"');alert(1);//</script><script>x()</script>\u2028", "n": [1, null, true]})"));
}

TEST_F(PageSideTest, PageOfAnotherOriginIsRefusedEveryPluginCommand) {
  auto context = context::build_app_context();
  ASSERT_TRUE(context) << context.error();
  std::vector<std::string> names;
  for (const auto& [name, entries] : context->authority->table().allowed_commands) {
    names.push_back(name);
  }
  std::ofstream(temp_dir() / "index.html") << R"(<!doctype html><meta charset="utf-8"><script>
(async () => {
  const results = {};
  for (const name of )" << nlohmann::json(names).dump() << R"() {
    try { await window.__SORN__.core.invoke(name, {}); results[name] = 'granted'; }
    catch (error) { results[name] = error; }
  }
  await window.__SORN__.core.invoke('probe_report', { page: 'remote', origin: location.href, results });
})();
</script>)";
  const int port = free_local_port();
  launch({.program = "/usr/bin/env",
          .arguments = {"python3", "-m", "http.server", std::to_string(port), "--bind",
                        "127.0.0.1", "--directory", temp_dir().string()}});
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/index.html";
  auto& probe = launch_probe({{"PROBE_NAVIGATE", url}});

  auto report = probe_report(probe, "remote");
  EXPECT_EQ(report["origin"], url);
  ASSERT_EQ(report["results"].size(), names.size());
  for (const auto& name : names) {
    EXPECT_EQ(report["results"][name], "Command " + name + " not allowed by ACL") << name;
  }
}

}  // namespace
}  // namespace sorn::window_test
