// The appearance and the user-agent override in the real web view, through
// the shell probe: the icon that reapply_window_icon sets, and the override
// script in a WebKit page, which has no navigator.userAgentData.

#include <chrono>
#include <nlohmann/json.hpp>

#include "tests/window/harness/icon_file.h"
#include "tests/window/harness/window_test.h"

namespace sorn::window_test {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

constexpr auto window_timeout = 30s;
constexpr auto page_timeout = 40s;
constexpr auto icon_timeout = 5s;

class AppearanceProbeTest : public WindowTest {
 protected:
  ChildProcess& launch_probe(std::vector<std::pair<std::string, std::string>> environment) {
    return launch({.program = SHELL_PROBE, .environment = std::move(environment)});
  }
};

json report_of(ChildProcess& probe, const std::string& page) {
  for (auto line = probe.wait_for_line("PROBE {\"", page_timeout); line;
       line = probe.wait_for_line("PROBE {\"", page_timeout, line->index + 1)) {
    auto report = json::parse(line->text.substr(line->text.find('{')));
    if (report.value("page", "") == page) return report;
  }
  ADD_FAILURE() << "no report from the " << page << " page";
  return json::object();
}

// The probe sets a 16 x 16 red icon first; only the reapplied default icon
// can leave the file's 32 x 32 pixels on the window.
TEST_F(AppearanceProbeTest, ReappliedIconIsTheProgramsThirtyTwoPixelImage) {
  const auto expected = read_rgba_png(SORN_ICON_32);
  ASSERT_TRUE(expected) << "cannot read " << SORN_ICON_32;
  auto& probe = launch_probe({{"PROBE_REPLACE_ICON", "1"}});
  const auto window = x_server().find_window("Sorn", probe.pid(), window_timeout);
  ASSERT_TRUE(window) << "no window titled \"Sorn\" appeared";

  const auto icon = compare_window_icon(x_server(), *window, *expected, icon_timeout);
  ASSERT_EQ(icon.images, 1u) << "expected exactly one _NET_WM_ICON image";
  ASSERT_TRUE(icon.same_size) << "the icon is not " << expected->width << " x " << expected->height;
  EXPECT_EQ(icon.differing_pixels, 0) << "pixels of the window icon differ from " << SORN_ICON_32;
  EXPECT_GT(icon.transparent_in_file, 0);
  EXPECT_EQ(icon.transparent_in_window, icon.transparent_in_file) << "transparency was lost";
}

// WebKit has no userAgentData: the script leaves the page as it is and
// writes nothing. The same script in the same page, once the page has a
// userAgentData of its own, shows that its lines would have been seen.
TEST_F(AppearanceProbeTest, UserAgentOverrideLeavesAWebKitPageUnchangedAndSilent) {
  auto& probe = launch_probe({{"PROBE_UA_OVERRIDE", "1"}});

  json absent = report_of(probe, "ua-absent");
  EXPECT_EQ(absent["hasUserAgentData"], false) << absent.dump();
  EXPECT_EQ(absent["navigatorOwnNames"], json::array()) << absent.dump();
  EXPECT_EQ(absent["console"], json::array()) << absent.dump();

  json stand_in = report_of(probe, "ua-stand-in");
  ASSERT_TRUE(stand_in["console"].is_array()) << stand_in.dump();
  ASSERT_EQ(stand_in["console"].size(), 3u) << stand_in.dump();
  EXPECT_EQ(stand_in["console"][0],
            json::array({"log", "[UserAgentData Override] Successfully overridden (after delete)"}));
  EXPECT_EQ(stand_in["console"][1][1], "[UserAgentData Override] Current userAgentData:");
  EXPECT_EQ(stand_in["console"][2][1], "[UserAgentData Override] Brands:");
  EXPECT_EQ(stand_in["navigatorOwnNames"], json::array({"userAgentData"}));
  EXPECT_EQ(stand_in["brands"], json::parse(R"([{"brand": "Microsoft Edge", "version": "143"},
                                                {"brand": "Chromium", "version": "143"},
                                                {"brand": "Not A(Brand", "version": "24"}])"));
}

}  // namespace
}  // namespace sorn::window_test
