// The page key against a page that hooks every built-in it can reach before
// it calls commands: nothing the page captures holds the key, and the
// commands still work.

#include <algorithm>
#include <regex>

#include "tests/window/harness/probe_page_test.h"

namespace sorn::window_test {
namespace {

using nlohmann::json;

// Hooks first, then commands, then the hooks come off so that the report
// itself is written by the built-ins. Hooks note every string they see,
// and every string of an object they are handed, one level deep.
constexpr const char* key_hunt = R"JS(
const captured = [];
const seen = (value) => {
  try {
    if (typeof value === 'string') { captured[captured.length] = value; return; }
    if (value === null || (typeof value !== 'object' && typeof value !== 'function')) return;
    for (const name of Object.getOwnPropertyNames(value)) {
      captured[captured.length] = name;
      const inner = Object.getOwnPropertyDescriptor(value, name);
      if (inner && typeof inner.value === 'string') captured[captured.length] = inner.value;
    }
  } catch (error) {}
};
const spyArgs = (args) => { for (let i = 0; i < args.length; i++) seen(args[i]); };
const undo = [];
const replace = (owner, name, make) => {
  const original = Object.getOwnPropertyDescriptor(owner, name);
  Object.defineProperty(owner, name, { configurable: true, writable: true, value: make(original.value) });
  undo[undo.length] = () => Object.defineProperty(owner, name, original);
};
const define = (owner, name, descriptor) => {
  const original = Object.getOwnPropertyDescriptor(owner, name);
  Object.defineProperty(owner, name, { configurable: true, ...descriptor });
  undo[undo.length] = () => original ? Object.defineProperty(owner, name, original)
                                     : delete owner[name];
};

define(Object.prototype, 'toJSON', { value: function () { seen(this); return this; } });
for (const name of ['key', 'cmd', 'args']) {
  define(Object.prototype, name, {
    get() { seen('read ' + name); return undefined; },
    set(value) {
      seen(value);
      Object.defineProperty(this, name, { value, writable: true, enumerable: true, configurable: true });
    },
  });
}
replace(JSON, 'stringify', (original) => function (...args) {
  spyArgs(args);
  const text = Reflect.apply(original, JSON, args);
  seen(text);
  return text;
});
replace(JSON, 'parse', (original) => function (...args) {
  spyArgs(args);
  const value = Reflect.apply(original, JSON, args);
  seen(value);
  return value;
});
replace(window, 'String', (original) => function (...args) {
  spyArgs(args);
  return Reflect.apply(original, undefined, args);
});
replace(Function.prototype, 'call', () => function (self, ...args) {
  seen(self); spyArgs(args);
  return Reflect.apply(this, self, args);
});
replace(Function.prototype, 'apply', () => function (self, args) {
  seen(self); if (args) spyArgs(args);
  return Reflect.apply(this, self, args || []);
});
replace(Function.prototype, 'bind', (original) => function (...args) {
  spyArgs(args);
  return Reflect.apply(original, this, args);
});
replace(Promise.prototype, 'then', (original) => function (onValue, onError) {
  const watch = (handler) => typeof handler !== 'function' ? handler
      : (value) => { seen(value); return handler(value); };
  return Reflect.apply(original, this, [watch(onValue), watch(onError)]);
});
replace(Array.prototype, 'join', (original) => function (...args) {
  spyArgs(this); spyArgs(args);
  return Reflect.apply(original, this, args);
});
// Promises made by any `then` become the page's own, which see every value.
class SpyPromise extends Promise {
  constructor(executor) {
    super((resolve, reject) => executor(
        (value) => { seen(value); resolve(value); }, (error) => { seen(error); reject(error); }));
  }
}
define(Promise.prototype, 'constructor', { value: SpyPromise, writable: true });
let wrappedPosts = 0;
const channel = window.webkit.messageHandlers.sorn;
const wrapPost = (original) => function (...args) {
  wrappedPosts++; spyArgs(args);
  return Reflect.apply(original, this, args);
};
replace(Object.getPrototypeOf(channel), 'postMessage', wrapPost);
define(channel, 'postMessage', { value: wrapPost(Object.getPrototypeOf(channel).postMessage) });
// The interface's own functions, as source text.
for (const f of [window.__SORN__.core.invoke, ...Object.values(window.__SORN__.event),
                 window.__SORN_EVENT_DISPATCH__]) {
  seen(Reflect.apply(Function.prototype.toString, f, []));
}

(async () => {
  const sorn = window.__SORN__;
  const results = {};
  results.report = await outcome(sorn.core.invoke('probe_report', { page: 'hunt', note: 'hooked' }));
  let heard;
  const echoed = new Promise((resolve) => { heard = resolve; });
  results.listen = await outcome(sorn.event.listen('hunt-echo', (event) => heard(event.payload)));
  results.emit = await outcome(sorn.event.emit('hunt-echo', { text: 'echo text' }));
  results.echo = await Promise.race([echoed, new Promise((r) => setTimeout(() => r('lost'), 5000))]);
  results.unlisten = await outcome(sorn.event.unlisten('hunt-echo', results.listen.ok));
  results.unknown = await outcome(sorn.core.invoke('no-such-command', { a: 1 }));
  for (let i = undo.length - 1; i >= 0; i--) undo[i]();
  report('hunt', { results, captured, wrappedPosts });
})();
)JS";

// Adds nothing to ProbePageTest; it gives the tests of this file a suite name of their own.
class PageKeyTest : public ProbePageTest {};

// The probe is launched with two settings, one asking it to print the key of the keyed message it
// receives, so that the test knows the exact value to search for in everything the page's hooks
// captured. The hooks in key_hunt are installed before the page's first command.
TEST_F(PageKeyTest, HookedBuiltInsNeverSeeTheKeyAndCommandsStillWork) {
  server().serve("/hunt.html", test_page(key_hunt));
  auto& probe = launch_probe({{"PROBE_PRINT_KEY", "1"}, {"PROBE_NAVIGATE", backend_url("/hunt.html")}});
  // Waits up to page_timeout; no such line means the probe never received a keyed message.
  auto key_line = probe.wait_for_line("PROBE-KEY ", page_timeout);
  ASSERT_TRUE(key_line) << "the probe saw no keyed message";
  // The key is everything after the ten-character marker "PROBE-KEY ", so any text before the
  // marker on the line is skipped.
  const std::string key = key_line->text.substr(key_line->text.find("PROBE-KEY ") + 10);
  // Checking for 32 lowercase hex characters keeps the substring search below meaningful: a key
  // with the wrong shape would give false passes or false failures.
  ASSERT_TRUE(std::regex_match(key, std::regex("[0-9a-f]{32}"))) << key;

  // The 'hunt' report is sent only after every hook has been undone, so the page's own report is
  // written by the original built-ins and is not itself captured.
  const json hunt = page_report("hunt");
  const json& results = hunt["results"];
  // Each result has the outcome wrapper's shape, {"ok": value} or {"err": message}, as the
  // expectations below compare it.
  EXPECT_EQ(results["report"], (json{{"ok", nullptr}})) << hunt.dump();
  // The probe's own record of the 'hunt' report shows the command reached the program, not only
  // that the page got an answer.
  EXPECT_TRUE(probe_report(probe, "hunt", 1s));
  // The listener id must be an unsigned number, because the page passes it unchanged to unlisten.
  EXPECT_TRUE(results["listen"]["ok"].is_number_unsigned()) << results.dump();
  EXPECT_EQ(results["emit"], (json{{"ok", nullptr}}));
  // The echo shows the emit went to the program and back to the page's listener, even with `then`
  // and the Promise constructor replaced; "lost" would mean the five-second race ran out.
  EXPECT_EQ(results["echo"], (json{{"text", "echo text"}}));
  EXPECT_EQ(results["unlisten"], json::object()) << "unlisten did not resolve";
  // An unknown command still gets the channel's own error, so the hooks did not break error
  // replies.
  EXPECT_EQ(results["unknown"], (json{{"err", "Command no-such-command not found"}}));

  // The hooks were in place: toJSON saw the arguments as the interface
  // serialised them, and `then` the payload on its way back.
  const auto& captured = hunt["captured"];
  // Must be an array of strings, because get<std::string> below would throw on any other kind of
  // element.
  ASSERT_TRUE(captured.is_array());
  // Matches whole captured strings exactly, not substrings.
  auto saw = [&](const std::string& text) {
    return std::find(captured.begin(), captured.end(), text) != captured.end();
  };
  // "hooked" is the note argument of the first command; seeing it shows the hooks really ran on
  // command arguments, so the search for the key below is not empty by default.
  EXPECT_TRUE(saw("hooked")) << "the page's toJSON never saw the arguments";
  EXPECT_TRUE(saw("echo text")) << captured.dump();
  // Every captured string is searched for the key as a substring, and any match fails the test.
  // That includes property names, serialised text and the interface functions' source text.
  for (const auto& text : captured) {
    EXPECT_EQ(text.get<std::string>().find(key), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace sorn::window_test
