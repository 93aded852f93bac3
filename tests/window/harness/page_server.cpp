/*
 * Serves test pages over HTTP on loopback from a libsoup server that runs its own GLib main loop
 * on a dedicated thread, and collects what those pages report back. Pages are registered with
 * serve; test_page wraps a test's script with reporter helpers that POST to /report/<name>, and
 * answer stores each report as JSON. The state is held by a shared_ptr that both the server thread
 * and the test thread keep. Its mutex guards the pages, reports and requests, and changed wakes
 * wait_for_report.
 */
#include "tests/window/harness/page_server.h"

#include <libsoup/soup.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <stdexcept>

namespace sorn::window_test {

// Binding port 0 lets the kernel pick a free loopback port, which getsockname reads back; the
// socket is then closed, so the port is known to be free only at that moment.
int free_local_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("cannot open a socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  const bool found = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
  close(fd);
  if (!found) throw std::runtime_error("no free loopback port");
  return ntohs(address.sin_port);
}

// The reporter takes its own references to fetch and JSON.stringify when it loads, so a page
// script that later replaces those globals does not change how reports are sent.
const std::string_view page_reporter_script = R"JS(
const report = (() => {
  const send = fetch.bind(window);
  const stringify = JSON.stringify;
  return (name, value) => send('/report/' + name, { method: 'POST', body: stringify(value) });
})();
// A promise's outcome as data: {ok: value} or {err: text}.
const outcome = async (promise) => {
  try { return { ok: await promise }; } catch (error) { return { err: `${error}` }; }
};
// An array nested `levels` deep.
const nest = (levels) => { let value = 0; for (let i = 0; i < levels; i++) value = [value]; return value; };
window.addEventListener('error', (event) => report('page-error', `${location.href}: ${event.message}`));
window.addEventListener('unhandledrejection',
                        (event) => report('page-error', `${location.href}: ${event.reason}`));
)JS";

// The reporter script comes first, so its helpers and error listeners exist before the test's
// script runs; the body follows both scripts.
std::string test_page(std::string_view script, std::string_view body) {
  std::string page = "<!doctype html><meta charset=\"utf-8\"><script>";
  page.append(page_reporter_script).append("</script>\n<script>\n");
  page.append(script).append("\n</script>\n").append(body);
  return page;
}

struct PageServer::State {
  mutable std::mutex mutex;
  std::condition_variable changed;
  std::map<std::string, std::string, std::less<>> pages;
  std::vector<std::pair<std::string, nlohmann::json>> reports;
  std::vector<std::string> requests;
  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
};

namespace {

constexpr std::string_view report_prefix = "/report/";

void answer(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*,
            gpointer data) {
  auto* state = static_cast<PageServer::State*>(data);
  const std::string method = soup_server_message_get_method(message);
  char* uri = g_uri_to_string(soup_server_message_get_uri(message));
  std::string_view route = path;
  // The lock is held for the rest of the handler, including the page lookup, so a serve call from
  // the test thread cannot change a page while it is being read.
  std::unique_lock lock(state->mutex);
  state->requests.push_back(method + " " + uri);
  g_free(uri);

  soup_message_headers_replace(soup_server_message_get_response_headers(message), "Cache-Control",
                               "no-store");
  if (method == "POST" && route.starts_with(report_prefix)) {
    SoupMessageBody* body = soup_server_message_get_request_body(message);
    // The body's length is used instead of a terminator; a body that is not JSON is kept as a JSON
    // string, so abc becomes "abc".
    std::string text(body->data ? body->data : "", static_cast<std::size_t>(body->length));
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    state->reports.emplace_back(std::string(route.substr(report_prefix.size())),
                                parsed.is_discarded() ? nlohmann::json(text) : parsed);
    state->changed.notify_all();
    soup_server_message_set_status(message, SOUP_STATUS_NO_CONTENT, nullptr);
    return;
  }
  // Every other request wakes the waiters too, but wait_for_report checks only reports, so this by
  // itself does not end its wait.
  state->changed.notify_all();
  auto page = state->pages.find(route);
  // A request that is not a GET, or a path that was never served, gets 404; this includes a GET of
  // /report/x.
  if (method != "GET" || page == state->pages.end()) {
    soup_server_message_set_status(message, SOUP_STATUS_NOT_FOUND, nullptr);
    return;
  }
  soup_server_message_set_status(message, SOUP_STATUS_OK, nullptr);
  // SOUP_MEMORY_COPY copies the page, so a later serve of the same path cannot touch a response
  // that is still being sent.
  soup_server_message_set_response(message, "text/html; charset=utf-8", SOUP_MEMORY_COPY,
                                   page->second.data(), page->second.size());
}

// Binds loopback on IPv4 and, where the system has it, IPv6.
bool listen_on(SoupServer* server, int port, std::string& failure) {
  GError* error = nullptr;
  // The first try uses no options, which covers both IPv4 and IPv6 loopback; if it fails, the
  // second try listens on IPv4 only.
  if (soup_server_listen_local(server, static_cast<guint>(port), SoupServerListenOptions(0),
                               &error)) {
    return true;
  }
  g_clear_error(&error);
  if (soup_server_listen_local(server, static_cast<guint>(port), SOUP_SERVER_LISTEN_IPV4_ONLY,
                               &error)) {
    return true;
  }
  // Only the second attempt's error is reported, because the first one was cleared.
  failure = "cannot listen on port " + std::to_string(port) + ": " + error->message;
  g_error_free(error);
  return false;
}

}  // namespace

PageServer::PageServer(std::vector<int> ports) : state_(std::make_shared<State>()) {
  std::promise<std::string> started;
  auto failure = started.get_future();
  state_->context = g_main_context_new();
  state_->loop = g_main_loop_new(state_->context, FALSE);
  // The lambda keeps its own copy of the state pointer; it takes started by reference, which stays
  // valid because the constructor waits on failure before it returns.
  thread_ = std::thread([state = state_, ports = std::move(ports), &started] {
    // With the context pushed as the thread default, the server's sources attach to it, so the
    // loop run below is the one that dispatches requests.
    g_main_context_push_thread_default(state->context);
    SoupServer* server = soup_server_new(nullptr, nullptr);
    soup_server_add_handler(server, nullptr, answer, state.get(), nullptr);
    std::string problem;
    for (int port : ports) {
      // Stops at the first port that fails; ports bound before it stay bound until the server is
      // disconnected below.
      if (!listen_on(server, port, problem)) break;
    }
    // Empty text means that every port listens; it is set before the loop runs, so a successful
    // constructor returns once all ports are bound.
    started.set_value(problem);
    if (problem.empty()) g_main_loop_run(state->loop);
    soup_server_disconnect(server);
    g_object_unref(server);
    g_main_context_pop_thread_default(state->context);
  });
  // On failure the thread skipped the loop and is already ending, so it is joined before the loop
  // and context it used are freed.
  if (auto problem = failure.get(); !problem.empty()) {
    thread_.join();
    g_main_loop_unref(state_->loop);
    g_main_context_unref(state_->context);
    throw std::runtime_error(problem);
  }
}

PageServer::~PageServer() {
  // The quit is scheduled on the server's context so that it runs on the server thread; join then
  // waits for that thread to disconnect and free the server.
  g_main_context_invoke(
      state_->context,
      [](gpointer loop) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
      },
      state_->loop);
  thread_.join();
  g_main_loop_unref(state_->loop);
  g_main_context_unref(state_->context);
}

void PageServer::serve(const std::string& path, std::string html) {
  std::lock_guard lock(state_->mutex);
  state_->pages[path] = std::move(html);
}

std::optional<nlohmann::json> PageServer::wait_for_report(const std::string& name,
                                                          std::chrono::milliseconds timeout) {
  std::optional<nlohmann::json> found;
  std::unique_lock lock(state_->mutex);
  // The predicate scans every report on each wake and takes the first one with the name, so a
  // report that arrived before the call is found without waiting.
  state_->changed.wait_for(lock, timeout, [&] {
    for (const auto& [report_name, value] : state_->reports) {
      if (report_name == name) {
        found = value;
        return true;
      }
    }
    return false;
  });
  return found;
}

// Every report of that name, in the order in which they arrived.
std::vector<nlohmann::json> PageServer::reports(const std::string& name) const {
  std::vector<nlohmann::json> found;
  std::lock_guard lock(state_->mutex);
  for (const auto& [report_name, value] : state_->reports) {
    if (report_name == name) found.push_back(value);
  }
  return found;
}

std::vector<std::string> PageServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->requests;
}

}  // namespace sorn::window_test
