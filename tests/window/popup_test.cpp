// New windows that the new-window rule keeps in the program: a plain window
// of their own, with no page interface, no message handler and no tie to
// the opener, whose window.open gets nothing back.

#include <nlohmann/json.hpp>

#include "tests/window/harness/probe_page_test.h"

namespace sorn::window_test {
namespace {

using nlohmann::json;

constexpr auto window_timeout = 30s;

class PopupTest : public ProbePageTest {};

// The opener fills its window with one button; a real click on it is the
// user gesture that window.open needs. It opens a foreign URL that merely
// contains "localhost" and a page of the backend's own origin.
TEST_F(PopupTest, PopupsGetNoInterfaceAndTheOpenerGetsNoWindow) {
  const std::vector<std::string> popups{foreign_localhost_url("/popup.html"),
                                        backend_url("/popup.html")};
  server().serve("/opener.html", test_page("const POPUPS = " + json(popups).dump() + ";\n" + R"JS(
window.addEventListener('load', () => {
  const button = document.getElementById('open');
  button.addEventListener('click', () => {
    const opened = {};
    for (const url of POPUPS) {
      const popup = window.open(url, '_blank');
      if (popup === null) { opened[url] = 'null'; continue; }
      try { opened[url] = typeof popup.document; } catch (error) { opened[url] = error.name; }
    }
    report('opener', opened);
  });
  report('opener-ready', { sorn: typeof window.__SORN__ });
});
)JS", R"(<button id="open" style="position:fixed;inset:0;width:100%;height:100%">open</button>)"));
  server().serve("/popup.html", test_page(std::string(document_survey_script) + R"JS(
(async () => {
  const survey = await surveyDocument('popup');
  survey.opener = window.opener === null ? 'null' : typeof window.opener;
  survey.webkit = typeof window.webkit;
  report('popup-' + location.host, survey);
})();
)JS"));
  auto& probe = launch_probe({{"PROBE_NAVIGATE", backend_url("/opener.html")}});
  ASSERT_EQ(page_report("opener-ready")["sorn"], "object");
  const auto window = x_server().find_window("Sorn", probe.pid(), window_timeout);
  ASSERT_TRUE(window) << "no window titled \"Sorn\" appeared";
  click(*window, 200, 200);

  const json opened = page_report("opener");
  for (const auto& url : popups) EXPECT_EQ(opened[url], "null") << opened.dump();
  for (const auto& host : {"localhost:" + std::to_string(foreign_port()), std::string("127.0.0.1:5001")}) {
    const json survey = page_report("popup-" + host);
    EXPECT_EQ(survey["handler"], "undefined") << survey.dump();
    EXPECT_EQ(survey["opener"], "null") << survey.dump();
    expect_no_interface(survey);
  }
  expect_no_guess_ran(probe);
}

}  // namespace
}  // namespace sorn::window_test
