// Faults behind the command channel in the real program: a listener or a
// thread that throws ends only its own work, and a command whose reply is
// dropped unanswered still answers the page, with an error naming it.

#include <nlohmann/json.hpp>

#include "tests/window/harness/probe_page_test.h"

namespace sorn::window_test {
namespace {

using nlohmann::json;

class PageFaultsTest : public ProbePageTest {};

// The probe's throwing listener is heard once on the main loop, emitted
// there at start, and once on a worker, when the page emits; its other
// listener of the same event hears both, and a thread whose body throws
// ends alone. The page's emit is answered and later commands too.
TEST_F(PageFaultsTest, AThrowingListenerOrThreadEndsOnlyItsOwnWork) {
  server().serve("/faults.html", test_page(R"JS(
(async () => {
  const results = {};
  results.emit = await outcome(window.__SORN__.event.emit('probe-fault', 'from a page'));
  results.after = await outcome(window.__SORN__.core.invoke('probe_report', { page: 'after-faults' }));
  await report('faults', results);
})();
)JS"));
  auto& probe = launch_probe({{"PROBE_FAULTS", "1"}, {"PROBE_NAVIGATE", backend_url("/faults.html")}});

  const json results = page_report("faults");
  EXPECT_EQ(results["emit"], (json{{"ok", nullptr}}));
  EXPECT_EQ(results["after"], (json{{"ok", nullptr}}));
  EXPECT_TRUE(probe_report(probe, "after-faults"));
  EXPECT_TRUE(probe.wait_for_line(R"(PROBE-HEARD probe-fault main "from the main loop")", 1s));
  EXPECT_TRUE(probe.wait_for_line(R"(PROBE-HEARD probe-fault worker "from a page")", 1s));
  const std::string listener_fault = "a listener of probe-fault ended by a fault: the probe's listener broke";
  auto first = probe.wait_for_line(listener_fault, 1s);
  ASSERT_TRUE(first);
  EXPECT_TRUE(probe.wait_for_line(listener_fault, 1s, first->index + 1));
  EXPECT_TRUE(probe.wait_for_line("a thread ended by a fault: the probe's thread broke", 1s));
  EXPECT_FALSE(probe.wait_for_exit(0ms)) << "the probe ended";
}

// The probe takes both commands and drops their replies: one at once on the
// main thread, one later on a thread of its own.
TEST_F(PageFaultsTest, ACommandWhoseReplyIsDroppedAnswersWithAnErrorNamingIt) {
  server().serve("/drop.html", test_page(R"JS(
(async () => {
  const results = {};
  for (const name of ['probe_drop', 'probe_drop_later']) {
    results[name] = await outcome(window.__SORN__.core.invoke(name, {}));
  }
  results.after = await outcome(window.__SORN__.core.invoke('probe_report', { page: 'after-drop' }));
  await report('drop', results);
})();
)JS"));
  auto& probe = launch_probe({{"PROBE_NAVIGATE", backend_url("/drop.html")}});

  const json results = page_report("drop");
  EXPECT_EQ(results["probe_drop"], (json{{"err", "the command probe_drop ended without an answer"}}));
  EXPECT_EQ(results["probe_drop_later"],
            (json{{"err", "the command probe_drop_later ended without an answer"}}));
  EXPECT_EQ(results["after"], (json{{"ok", nullptr}}));
  EXPECT_TRUE(probe_report(probe, "after-drop"));
}

}  // namespace
}  // namespace sorn::window_test
