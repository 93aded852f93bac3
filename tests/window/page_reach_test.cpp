// Which documents get the page interface: the top frame of app pages and of
// the exact origins that may call commands. WebKit's allow-list of a user
// script knows hosts, not ports, so pages on the backend's host at another
// port are the sharp cases; frames get nothing, whatever their origin.

#include <nlohmann/json.hpp>

#include "context/app_context.h"
#include "tests/window/harness/probe_page_test.h"

namespace sorn::window_test {
namespace {

using nlohmann::json;

class PageReachTest : public ProbePageTest {
 protected:
  // A page of the test: the survey, then `script`. FOREIGN, FOREIGN_LOCALHOST
  // and BACKEND name the three origins.
  std::string page(const std::string& script) const {
    const std::string origins = "const FOREIGN = " + json(foreign_url("")).dump() +
                                ", FOREIGN_LOCALHOST = " + json(foreign_localhost_url("")).dump() +
                                ", BACKEND = " + json(backend_url("")).dump() + ";\n";
    return test_page(origins + std::string(document_survey_script) + script);
  }
};

// Each foreign page reports what it has and goes on to the next; the last
// stop is a page of the backend's origin, whose report comes only after the
// foreign pages' guessed messages have all been answered.
TEST_F(PageReachTest, ForeignTopPagesGetNoInterfaceEvenOnTheBackendsHost) {
  server().serve("/foreign.html", page(R"JS(
(async () => {
  await report('foreign-' + location.hostname, await surveyDocument('foreign top page'));
  location.href = location.hostname === '127.0.0.1' ? FOREIGN_LOCALHOST + '/foreign.html'
                                                     : BACKEND + '/granted.html';
})();
)JS"));
  server().serve("/granted.html", page(R"JS(
(async () => {
  await report('granted', await surveyDocument('granted page'));
  await window.__SORN__.core.invoke('probe_report', { page: 'granted' });
})();
)JS"));
  auto& probe = launch_probe({{"PROBE_NAVIGATE", foreign_url("/foreign.html")}});

  ASSERT_TRUE(probe_report(probe, "granted")) << "the backend's page never had the interface";
  for (const auto& [name, url] : {std::pair{"foreign-127.0.0.1", foreign_url("/foreign.html")},
                                  std::pair{"foreign-localhost", foreign_localhost_url("/foreign.html")}}) {
    const json survey = page_report(name);
    EXPECT_EQ(survey["href"], url);
    EXPECT_EQ(survey["handler"], "object") << "no guessed message was posted";
    expect_no_interface(survey);
  }
  EXPECT_EQ(page_report("granted")["sorn"], "object");
  expect_no_guess_ran(probe);
}

// A page of the backend's origin holds frames of a foreign origin, of the
// backend's port under the name "localhost" (an origin that is granted on
// its own), and of the foreign port under that name.
TEST_F(PageReachTest, FramesOfAGrantedPageGetNothingAndTheirPostsRunNothing) {
  server().serve("/host.html", page(R"JS(
const frames = [FOREIGN + '/frame.html', FOREIGN_LOCALHOST + '/frame.html',
                'http://localhost:' + location.port + '/frame.html'];
let done = 0;
window.addEventListener('message', async (event) => {
  if (event.data !== 'frame-done' || ++done < frames.length) return;
  await window.__SORN__.core.invoke('probe_report', { page: 'host-after-frames' });
});
window.addEventListener('load', () => {
  for (const url of frames) {
    const frame = document.createElement('iframe');
    frame.src = url;
    document.body.appendChild(frame);
  }
});
)JS"));
  server().serve("/frame.html", page(R"JS(
(async () => {
  const survey = await surveyDocument('frame');
  try { survey.parent = typeof window.parent.__SORN__; } catch (error) { survey.parent = error.name; }
  await report('frame-' + location.host, survey);
  window.parent.postMessage('frame-done', '*');
})();
)JS"));
  auto& probe = launch_probe({{"PROBE_NAVIGATE", backend_url("/host.html")}});

  ASSERT_TRUE(probe_report(probe, "host-after-frames")) << "the frames never all reported";
  for (const std::string& host : {"127.0.0.1:" + std::to_string(foreign_port()),
                                 "localhost:" + std::to_string(foreign_port()),
                                 std::string("localhost:5001")}) {
    const json survey = page_report("frame-" + host);
    EXPECT_EQ(survey["handler"], "object") << host << ": no guessed message was posted";
    EXPECT_EQ(survey["parent"], "SecurityError") << host;
    expect_no_interface(survey);
  }
  expect_no_guess_ran(probe);
}

// A page of another port gets nothing until the program opens the page
// interface to its origin, as start_backend does for a backend on another
// port; from its next load on it has the interface, while the permission set
// still refuses it every plug-in command, and the same port under another
// host name still gets nothing.
TEST_F(PageReachTest, APageOfANewOriginGetsTheInterfaceOnItsNextLoadOnly) {
  auto context = context::build_app_context();
  ASSERT_TRUE(context) << context.error();
  std::vector<std::string> names;
  for (const auto& [name, entries] : context->authority->table().allowed_commands) {
    names.push_back(name);
  }
  server().serve("/before.html", page(R"JS(
(async () => {
  await report('before', await surveyDocument('before the grant'));
  location.href = BACKEND + '/grant.html';
})();
)JS"));
  server().serve("/grant.html", page(R"JS(
(async () => {
  await window.__SORN__.core.invoke('probe_open_interface_to', { url: FOREIGN + '/' });
  location.href = FOREIGN + '/after.html';
})();
)JS"));
  server().serve("/after.html", page("const NAMES = " + json(names).dump() + ";\n" + R"JS(
(async () => {
  const survey = await surveyDocument('after the grant');
  if (window.__SORN__) {
    const results = {};
    for (const name of NAMES) {
      try { await window.__SORN__.core.invoke(name, {}); results[name] = 'granted'; }
      catch (error) { results[name] = error; }
    }
    await window.__SORN__.core.invoke('probe_report', { page: 'remote', origin: location.href, results });
  }
  await report('after-' + location.hostname, survey);
  if (location.hostname === '127.0.0.1') location.href = FOREIGN_LOCALHOST + '/after.html';
})();
)JS"));
  auto& probe = launch_probe({{"PROBE_NAVIGATE", foreign_url("/before.html")}});

  expect_no_interface(page_report("before"));
  const json after = page_report("after-127.0.0.1");
  EXPECT_EQ(after["sorn"], "object") << after.dump();
  auto remote = probe_report(probe, "remote");
  ASSERT_TRUE(remote) << "the page of the new origin could not report through the interface";
  EXPECT_EQ((*remote)["origin"], foreign_url("/after.html"));
  ASSERT_EQ((*remote)["results"].size(), names.size());
  for (const auto& name : names) {
    EXPECT_EQ((*remote)["results"][name], "Command " + name + " not allowed by ACL") << name;
  }
  expect_no_interface(page_report("after-localhost"));
  expect_no_guess_ran(probe);
}

}  // namespace
}  // namespace sorn::window_test
