// The real program with a test backend at 127.0.0.1:5001 whose pages call
// the page commands: commands outside the grants are refused, files only
// after the user picked them, URLs only of web and mail schemes (reaching
// the default handler of the test's own XDG settings), and a page at
// another port neither the program's commands nor the shell's.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "tests/window/harness/file_dialog_keys.h"
#include "tests/window/harness/window_test.h"

namespace sorn::window_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto page_timeout = 60s;

nlohmann::json ok(const nlohmann::json& value) { return {{"ok", value}}; }
nlohmann::json err(const std::string& text) { return {{"err", text}}; }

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

// Calls a command and keeps its outcome; reports go back to the backend.
constexpr const char* page_helpers = R"JS(
const call = async (command, args) => {
  try { return { ok: await window.__SORN__.core.invoke(command, args) }; }
  catch (error) { return { err: error }; }
};
const report = (name, body) =>
  fetch('/report', { method: 'POST', body: JSON.stringify(Object.assign({ name }, body)) });
)JS";

// The backend writes each report as JSON with sorted keys.
std::string report_marker(const std::string& name) {
  return "\"name\": \"" + name + "\"";
}

void write_page(const fs::path& path, const std::string& constants, const std::string& body) {
  std::ofstream(path) << "<!doctype html><meta charset=\"utf-8\"><title>page</title><script>\n"
                      << constants << page_helpers << "(async () => {\n" << body << "\n})();\n</script>";
}

class PageCommandsTest : public WindowTest {
 protected:
  // A copy of the program with the test backend where it looks for a
  // shipped one, and a home of the test's own.
  ChildProcess& launch_sorn(std::vector<std::pair<std::string, std::string>> environment = {}) {
    const fs::path folder = temp_dir() / "app";
    fs::create_directories(folder / "resources" / "sorn-backend");
    fs::copy_file(SORN_PROGRAM, folder / "sorn");
    fs::copy_file(PAGE_BACKEND, folder / "resources" / "sorn-backend" / "Sorn.exe");
    environment.insert(environment.end(), {{"PAGE_DIR", pages.string()},
                                           {"HOME", home.string()},
                                           {"XDG_DATA_HOME", (home / "data").string()},
                                           {"XDG_CONFIG_HOME", (home / "config").string()},
                                           {"XDG_CACHE_HOME", (home / "cache").string()}});
    return launch({.program = folder / "sorn", .environment = std::move(environment)});
  }

  // An https handler in the test's own XDG settings that writes each URL it
  // is given into `opened`.
  void register_https_recorder() {
    const fs::path recorder = home / "record-url";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened.string() << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    fs::create_directories(home / "data" / "applications");
    std::ofstream(home / "data" / "applications" / "sorn-test-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=URL recorder\nNoDisplay=true\n"
        << "Exec=" << recorder.string() << " %u\nMimeType=x-scheme-handler/https;\n";
    fs::create_directories(home / "config");
    std::ofstream(home / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=sorn-test-recorder.desktop\n";
  }

  nlohmann::json report(ChildProcess& sorn, const std::string& name) {
    auto line = sorn.wait_for_line(report_marker(name), page_timeout);
    if (!line) {
      ADD_FAILURE() << "no report " << name << " from the page";
      return nlohmann::json::object();
    }
    return nlohmann::json::parse(line->text.substr(line->text.find('{')));
  }

  std::string read_when_written(const fs::path& path, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string text;
    while (std::chrono::steady_clock::now() < deadline) {
      std::ifstream file(path);
      text.assign(std::istreambuf_iterator<char>(file), {});
      if (!text.empty() && text.back() == '\n') break;
      std::this_thread::sleep_for(50ms);
    }
    return text;
  }

  // Ends the backends by their ids before the harness ends the program: a
  // backend runs in a process group of its own and would keep the port.
  void TearDown() override {
    std::ifstream ids(pages / "pids");
    for (pid_t pid; ids >> pid;) ::kill(pid, SIGKILL);
    WindowTest::TearDown();
  }

  void SetUp() override {
    WindowTest::SetUp();
    pages = temp_dir() / "pages";
    home = temp_dir() / "home";
    opened = temp_dir() / "opened-urls.txt";
    fs::create_directories(pages);
    fs::create_directories(home);
  }

  // Set once temp_dir() exists.
  fs::path pages, home, opened;
};

TEST_F(PageCommandsTest, BackendPageIsRefusedOutsideTheGrantsAndTheScopeUntilTheUserPicks) {
  const fs::path secret = temp_dir() / "private" / "secret.txt";
  const fs::path other = temp_dir() / "private" / "other.txt";
  fs::create_directories(secret.parent_path());
  std::ofstream(secret) << "kept";
  std::ofstream(other) << "other";
  register_https_recorder();
  const std::string https_url = "https://example.invalid/sorn-test?q=1";
  write_page(pages / "index.html",
             "const SECRET = " + nlohmann::json(secret.string()).dump() +
                 ", OTHER = " + nlohmann::json(other.string()).dump() +
                 ", HTTPS_URL = " + nlohmann::json(https_url).dump() + ";\n",
             R"JS(
  await report('before-dialog', {
    origin: location.origin,
    outside_grants: await call('plugin:fs|read_text_file', { path: SECRET }),
    read_before: await call('plugin:fs|read_file', { path: SECRET }),
    open_file_url: await call('plugin:shell|open', { path: 'file://' + SECRET }),
    execute: await call('plugin:shell|execute', { program: 'sh', args: ['-c', 'true'] }),
    open_https: await call('plugin:shell|open', { path: HTTPS_URL }),
  });
  const picked = await call('plugin:dialog|open', { options: { title: 'Pick the secret' } });
  await report('after-dialog', {
    picked,
    read_after: await call('plugin:fs|read_file', { path: SECRET }),
    read_other: await call('plugin:fs|read_file', { path: OTHER }),
  });
)JS");
  auto& sorn = launch_sorn();

  const auto before = report(sorn, "before-dialog");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(before["origin"], "http://127.0.0.1:5001");
  EXPECT_EQ(before["outside_grants"], err("Command plugin:fs|read_text_file not allowed by ACL"));
  EXPECT_EQ(before["read_before"],
            err("access to `" + secret.string() + "` is not allowed: it is outside the file-system scope"));
  EXPECT_EQ(before["open_file_url"],
            err("refused to open `file://" + secret.string() +
                "`: only http, https, mailto and tel URLs are opened"));
  EXPECT_EQ(before["execute"], err("plugin:shell|execute is refused: no program is allowed to run"));
  EXPECT_EQ(before["open_https"], ok(nullptr));
  EXPECT_EQ(read_when_written(opened, 30s), https_url + "\n");

  const auto dialog = find_window_by_title("Pick the secret", 30s);
  ASSERT_TRUE(dialog) << "the dialog plug-in's dialog did not show";
  ASSERT_TRUE(choose_in_file_dialog(*dialog, secret, [&] {
    return sorn.wait_for_line(report_marker("after-dialog"), 10s).has_value();
  })) << "the dialog never closed with the typed file";

  const auto after = report(sorn, "after-dialog");
  EXPECT_EQ(after["picked"], ok(secret.string()));
  EXPECT_EQ(after["read_after"], ok(nlohmann::json::array({'k', 'e', 'p', 't'}).get<std::vector<int>>()));
  EXPECT_EQ(after["read_other"],
            err("access to `" + other.string() + "` is not allowed: it is outside the file-system scope"));
}

TEST_F(PageCommandsTest, PageAtAnotherPortIsRefusedTheProgramsCommandsAndTheShells) {
  // The automatic start reports a page at another port; a start that page
  // asks for reports the usual one, so the other port is no longer the
  // last returned origin.
  const int other_port = free_local_port();
  const std::string other_url = "http://127.0.0.1:" + std::to_string(other_port) + "/other.html";
  std::ofstream(pages / "urls") << other_url << "\nhttp://127.0.0.1:5001/index.html\n";
  write_page(pages / "other.html", "", R"JS(
  const first = {
    origin: location.origin,
    shell_command: await call('plugin:window|title', {}),
    start: await call('start_backend', { ignored: true }),
  };
  await report('other-port', Object.assign(first, {
    emit: await call('plugin:event|emit', { event: 'backend-ready', payload: location.href }),
    stop: await call('stop_backend', {}),
    start_again: await call('start_backend', {}),
    select: await call('select_file', {}),
    fs: await call('plugin:fs|exists', { path: '/' }),
  }));
)JS");
  auto& sorn = launch_sorn({{"PAGE_OTHER_PORT", std::to_string(other_port)}});

  const auto seen = report(sorn, "other-port");
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(seen["origin"], "http://127.0.0.1:" + std::to_string(other_port));
  EXPECT_EQ(seen["shell_command"], err("Command plugin:window|title not allowed by ACL"));
  // While its origin was the last one returned, the page could start a backend.
  EXPECT_EQ(seen["start"], ok("http://127.0.0.1:5001/index.html"));
  EXPECT_EQ(seen["emit"], err("Command plugin:event|emit not allowed by ACL"));
  EXPECT_EQ(seen["stop"], err("Command stop_backend not allowed by ACL"));
  EXPECT_EQ(seen["start_again"], err("Command start_backend not allowed by ACL"));
  EXPECT_EQ(seen["select"], err("Command select_file not allowed by ACL"));
  EXPECT_EQ(seen["fs"], err("Command plugin:fs|exists not allowed by ACL"));
}

}  // namespace
}  // namespace sorn::window_test
