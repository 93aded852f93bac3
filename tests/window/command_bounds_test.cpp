// Command messages nested far deeper than the limit, or larger than the size
// bound, in the real web view: a page with the interface gets a clear error
// for each, whatever the command; a page without it gets no answer; and the
// program goes on answering.

#include <nlohmann/json.hpp>

#include "tests/window/harness/probe_page_test.h"

namespace sorn::window_test {
namespace {

using nlohmann::json;

class CommandBoundsTest : public ProbePageTest {};

// A foreign page first posts deep messages with a guessed key, as text, and
// deep values, then hands on to the backend's page, which sends deep
// messages with the key to a shell command, to an unknown command and to the
// program's, and one larger than the size bound.
TEST_F(CommandBoundsTest, DeepOrHugeMessagesGetAClearErrorAndNothingElseHappens) {
  server().serve("/foreign.html", test_page(R"JS(
(async () => {
  const handler = window.webkit.messageHandlers.sorn;
  const answer = (o) => 'ok' in o ? `${o.ok}` : 'threw ' + o.err;
  const answers = {};
  for (const levels of [50000, 5000]) {
    const deep = '['.repeat(levels) + ']'.repeat(levels);
    const text = `{"key":"${'0'.repeat(32)}","cmd":"probe_report","args":{"page":"guess","a":${deep}}}`;
    answers['text-' + levels] = answer(await outcome(handler.postMessage(text)));
  }
  answers['value-5000'] = answer(await outcome(handler.postMessage({ a: nest(5000) })));
  // WebKit never settles the post of a value this deep; the page goes on.
  handler.postMessage({ a: nest(50000) });
  await report('foreign', answers);
  location.href = 'http://127.0.0.1:5001/deep.html';
})();
)JS"));
  server().serve("/deep.html", test_page(R"JS(
(async () => {
  const invoke = window.__SORN__.core.invoke;
  const results = {};
  for (const levels of [50000, 5000, 127]) {
    results['emit-' + levels] = await outcome(invoke('plugin:event|emit', { event: 'deep', payload: nest(levels) }));
    results['unknown-' + levels] = await outcome(invoke('no-such-command', { a: nest(levels) }));
    results['program-' + levels] = await outcome(invoke('probe_report', { page: 'deep-ran', a: nest(levels) }));
  }
  results.huge = await outcome(invoke('probe_report', { page: 'huge-ran', a: 'x'.repeat(64 * 1024 * 1024) }));
  results.after = await outcome(invoke('probe_report', { page: 'after-deep' }));
  await report('deep', results);
})();
)JS"));
  auto& probe = launch_probe({{"PROBE_NAVIGATE", foreign_url("/foreign.html")}});

  const json foreign = page_report("foreign");
  EXPECT_EQ(foreign, (json{{"text-50000", "undefined"}, {"text-5000", "undefined"},
                           {"value-5000", "undefined"}}));
  const json results = page_report("deep", 120s);
  // The page's own JSON.stringify gives up on 50,000 levels, so such a
  // message never leaves the page with the key; the router's unit tests
  // and the foreign page's text carry that depth.
  const json too_deep = {{"err", "invalid command message: nested deeper than 128 levels"}};
  const json engine_refused = {{"err", "RangeError: Maximum call stack size exceeded."}};
  for (const char* command : {"emit-", "unknown-", "program-"}) {
    EXPECT_EQ(results[command + std::string("50000")], engine_refused) << command;
    EXPECT_EQ(results[command + std::string("5000")], too_deep) << command;
    EXPECT_EQ(results[command + std::string("127")], too_deep) << command;
  }
  EXPECT_EQ(results["huge"], (json{{"err", "invalid command message: larger than 64 MiB"}}));
  EXPECT_EQ(results["after"], (json{{"ok", nullptr}}));
  ASSERT_TRUE(probe_report(probe, "after-deep"));
  for (const auto& report : probe_reports(probe)) {
    EXPECT_NE(report.value("page", ""), "deep-ran");
    EXPECT_NE(report.value("page", ""), "huge-ran");
  }
  expect_no_guess_ran(probe);
  EXPECT_FALSE(probe.wait_for_exit(0ms)) << "the probe ended";
}

}  // namespace
}  // namespace sorn::window_test
