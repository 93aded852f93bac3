// Events between pages and the program in the real web view: a page cannot
// reach the program's listeners, payloads arrive exactly as sent or are
// refused clearly, and a page that comes back through the history listens
// again.

#include <nlohmann/json.hpp>

#include "tests/window/harness/probe_page_test.h"

namespace sorn::window_test {
namespace {

using nlohmann::json;

constexpr const char* helpers = R"JS(
const sorn = window.__SORN__;
)JS";

class PageEventsTest : public ProbePageTest {
 protected:
  // The id of the probe's own frontend-ready listener.
  std::uint64_t native_listener_id(ChildProcess& probe) {
    auto line = probe.wait_for_line("PROBE-LISTENER frontend-ready ", page_timeout);
    if (!line) {
      ADD_FAILURE() << "the probe did not say its listener's id";
      return 0;
    }
    return std::stoull(line->text.substr(line->text.rfind(' ') + 1));
  }
};

// Each step tries to remove the program's listener and then emits
// frontend-ready with the step's payload: the program's listener must hear
// every one. Ids out of the listeners' range are an argument error; the same
// command removes a listener of the page's own.
TEST_F(PageEventsTest, APageCannotRemoveTheProgramsListeners) {
  auto& probe = launch_probe({{"PROBE_NAVIGATE", backend_url("/unlisten.html")}});
  const auto native_id = native_listener_id(probe);
  ASSERT_GT(native_id, 0u);
  server().serve("/unlisten.html", test_page(std::string(helpers) + "const NATIVE = " +
                                             std::to_string(native_id) + ";\n" + R"JS(
(async () => {
  const results = {};
  const steps = { wrapped: 2 ** 32 + NATIVE, same: NATIVE, negative: -1, fraction: NATIVE + 0.5,
                  text: String(NATIVE) };
  for (const [step, id] of Object.entries(steps)) {
    results[step] = await outcome(sorn.event.unlisten('frontend-ready', id));
    await sorn.event.emit('frontend-ready', { step });
  }
  const own = await sorn.event.listen('own', () => {});
  results.own = await outcome(sorn.event.unlisten('own', own));
  await sorn.core.invoke('probe_report', { page: 'after-unlisten' });
  await report('unlisten', results);
})();
)JS"));

  const json results = page_report("unlisten");
  const json bad_id = {{"err", "invalid args `eventId` for command `unlisten`: expected a listener id"}};
  EXPECT_EQ(results["wrapped"], bad_id);
  EXPECT_EQ(results["same"], json::object()) << "not resolved";
  EXPECT_EQ(results["negative"], bad_id);
  EXPECT_EQ(results["fraction"], bad_id);
  EXPECT_EQ(results["text"], bad_id);
  EXPECT_EQ(results["own"], json::object()) << "not resolved";
  ASSERT_TRUE(probe_report(probe, "after-unlisten"));
  for (const char* step : {"wrapped", "same", "negative", "fraction", "text"}) {
    EXPECT_TRUE(probe.wait_for_line("PROBE-FRONTEND-READY " + json{{"step", step}}.dump(), 1s))
        << "the program's listener missed the emit after the " << step << " unlisten";
  }
}

// The deepest payload that fits the message's nesting limit (the message
// and its arguments are two of the 128 levels) arrives whole; one level
// more, and text that is no JSON, are refused with a clear answer.
TEST_F(PageEventsTest, PayloadsArriveExactlyAsSentOrAreRefusedClearly) {
  server().serve("/payloads.html", test_page(std::string(helpers) + R"JS(
(async () => {
  const received = [];
  let wake = () => {};
  await sorn.event.listen('echo', (event) => { received.push(event.payload); wake(); });
  const roundTrip = async (payload) => {
    const before = received.length;
    const sent = await outcome(sorn.event.emit('echo', payload));
    if ('err' in sent) return sent;
    if (received.length === before) {
      await new Promise((resolve) => { wake = resolve; setTimeout(resolve, 5000); });
    }
    return received.length > before ? { got: received[before] } : { lost: true };
  };
  const results = {};
  const proto = await roundTrip(JSON.parse('{"__proto__": {"polluted": true}, "plain": 1}'));
  results.proto = {
    own: Object.prototype.hasOwnProperty.call(proto.got, '__proto__'),
    prototypeIsObject: Object.getPrototypeOf(proto.got) === Object.prototype,
    polluted: proto.got.polluted === undefined ? 'no' : 'yes',
    text: JSON.stringify(proto.got),
  };
  for (const levels of [126, 127, 4000]) {
    const sent = nest(levels);
    const answer = await roundTrip(sent);
    results['nested-' + levels] = 'got' in answer
        ? (JSON.stringify(answer.got) === JSON.stringify(sent) ? 'same' : 'changed') : answer;
  }
  results.surrogate = await roundTrip({ text: 'a\ud800b' });
  results.surrogateKey = await roundTrip({ ['\udc00']: 1 });
  results.text = await roundTrip({ text: '"\');<\/script><script>x()<\/script>\u2028', n: [1, null, true] });
  results.after = await outcome(sorn.core.invoke('probe_report', { page: 'after-payloads' }));
  await report('payloads', results);
})();
)JS"));
  auto& probe = launch_probe({{"PROBE_NAVIGATE", backend_url("/payloads.html")}});

  const json results = page_report("payloads");
  EXPECT_EQ(results["proto"], (json{{"own", true},
                                    {"prototypeIsObject", true},
                                    {"polluted", "no"},
                                    {"text", R"({"__proto__":{"polluted":true},"plain":1})"}}));
  EXPECT_EQ(results["nested-126"], "same");
  const json too_deep = {{"err", "invalid command message: nested deeper than 128 levels"}};
  EXPECT_EQ(results["nested-127"], too_deep);
  EXPECT_EQ(results["nested-4000"], too_deep);
  for (const char* name : {"surrogate", "surrogateKey"}) {
    ASSERT_TRUE(results[name].contains("err")) << name << " " << results[name].dump();
    EXPECT_TRUE(results[name]["err"].get<std::string>().starts_with("invalid command message: parse error"))
        << results[name]["err"];
  }
  EXPECT_EQ(results["text"],
            (json{{"got", {{"text", "\"');</script><script>x()</script>\u2028"}, {"n", {1, nullptr, true}}}}}));
  EXPECT_EQ(results["after"], (json{{"ok", nullptr}}));
  EXPECT_TRUE(probe_report(probe, "after-payloads"));
}

// The page listens as it loads, leaves, and is brought back by the history;
// it then emits to itself and must hear it. A page restored from a cache
// would keep its old listener, which the shell forgot when the page left.
TEST_F(PageEventsTest, APageBroughtBackByTheHistoryStillHearsItsEvents) {
  server().serve("/listener.html", test_page(std::string(helpers) + R"JS(
let heard = () => {};
const listening = sorn.event.listen('ping', () => heard(true));
window.addEventListener('pageshow', async (event) => {
  const visits = Number(sessionStorage.getItem('visits') || 0) + 1;
  sessionStorage.setItem('visits', String(visits));
  if (visits === 1) {
    await listening;
    location.href = '/away.html';
    return;
  }
  await listening;
  const answer = new Promise((resolve) => { heard = resolve; setTimeout(() => resolve(false), 5000); });
  const emitted = await outcome(sorn.event.emit('ping', null));
  await report('back', { visits, persisted: event.persisted, emitted, heard: await answer });
});
)JS"));
  server().serve("/away.html", test_page(R"JS(
window.addEventListener('load', () => setTimeout(() => history.back(), 0));
)JS"));
  launch_probe({{"PROBE_NAVIGATE", backend_url("/listener.html")}});

  const json back = page_report("back");
  EXPECT_EQ(back["visits"], 2);
  EXPECT_EQ(back["emitted"], (json{{"ok", nullptr}}));
  EXPECT_EQ(back["heard"], true) << back.dump();
}

}  // namespace
}  // namespace sorn::window_test
