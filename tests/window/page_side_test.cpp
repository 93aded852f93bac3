// Pages and the command channel in the real web view: the app page reaches
// exactly its granted commands, and frames get no interface (pages of other
// origins: page_reach_test).

#include <nlohmann/json.hpp>

#include "tests/window/harness/probe_page_test.h"

namespace sorn::window_test {
namespace {

class PageSideTest : public ProbePageTest {};

TEST_F(PageSideTest, AppPageReachesGrantedCommandsOnlyAndFramesGetNoInterface) {
  auto& probe = launch_probe();
  ASSERT_TRUE(probe.wait_for_line("PROBE-FRONTEND-READY {}", page_timeout))
      << "the loading page never emitted frontend-ready";
  auto found = probe_report(probe, "app");
  ASSERT_TRUE(found) << "no report from the app page";
  auto& report = *found;
  EXPECT_EQ(report["origin"], "app://localhost/index.html");
  EXPECT_TRUE(report["listen"].contains("ok")) << report.dump();
  EXPECT_EQ(report["set_title"],
            (nlohmann::json{{"err", "Command plugin:window|set_title not allowed by ACL"}}));
  EXPECT_EQ(report["frame_has_interface"], false);
  EXPECT_EQ(report["echo"], nlohmann::json::parse(R"({"text": "\"');alert(1);//</script><script>x()</script>\u2028", "n": [1, null, true]})"));
}

}  // namespace
}  // namespace sorn::window_test
