// The permission check every "plugin:" command pays, and the URL work
// beneath it: parsing the calling page's URL (done per message) and testing
// it against an origin pattern.

#include <benchmark/benchmark.h>

#include <stdexcept>

#include "context/allowed_commands.h"
#include "context/permission_catalogue.h"
#include "shell/acl/authority.h"

namespace {

using namespace sorn::shell;

// The same backend URL feeds the remote grant check, the pattern test and the parse case, so all
// three time one input; its path and query give the parser more than an origin to read.
constexpr const char* backend_url = "http://127.0.0.1:5001/library/books?sort=title&page=2";

// A failure to build the allowed-command table throws, which stops the whole benchmark program
// instead of skipping one case.
PermissionAuthority real_authority() {
  auto table = sorn::context::build_allowed_command_table(sorn::context::build_permission_catalogue());
  if (!table) throw std::runtime_error(table.error());
  return PermissionAuthority(sorn::context::build_permission_catalogue(), std::move(*table));
}

CallerPage caller_at(const char* url, bool is_local) {
  return {"main", "main", is_local, *parse_url(url)};
}

// One untimed check comes first: if the permission set answers otherwise than `expected`, the case
// is skipped, so a changed set never times the opposite path under this case's name. The authority
// is built before the loop, so only the check itself is timed.
void check(benchmark::State& state, const char* command, const CallerPage& caller, bool expected) {
  const PermissionAuthority authority = real_authority();
  if (static_cast<bool>(authority.check(command, caller)) != expected) {
    state.SkipWithError("the permission set does not answer as this case expects");
    return;
  }
  for (auto _ : state) {
    auto granted = authority.check(command, caller);
    benchmark::DoNotOptimize(granted);
  }
}

void BM_Check_LocalGranted(benchmark::State& state) {
  check(state, "plugin:fs|read_file", caller_at("app://localhost/index.html", true), true);
}
BENCHMARK(BM_Check_LocalGranted);

void BM_Check_LocalRefused(benchmark::State& state) {
  check(state, "plugin:fs|truncate", caller_at("app://localhost/index.html", true), false);
}
BENCHMARK(BM_Check_LocalRefused);

void BM_Check_RemoteGranted(benchmark::State& state) {
  check(state, "plugin:fs|read_file", caller_at(backend_url, false), true);
}
BENCHMARK(BM_Check_RemoteGranted);

void BM_Check_RemoteRefused(benchmark::State& state) {
  check(state, "plugin:fs|read_file", caller_at("https://example.org/page.html", false), false);
}
BENCHMARK(BM_Check_RemoteRefused);

// The pattern and the URL are built once, outside the loop, so only the match is timed; any failed
// step skips the case.
void BM_UrlPattern_TestParsedUrl(benchmark::State& state) {
  auto pattern = UrlPattern::create("http://127.0.0.1:5001/*");
  auto url = parse_url(backend_url);
  if (!pattern || !url || !pattern->test(*url)) {
    state.SkipWithError("the backend origin pattern does not match the backend URL");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(pattern->test(*url));
}
BENCHMARK(BM_UrlPattern_TestParsedUrl);

void BM_ParseUrl_BackendPage(benchmark::State& state) {
  for (auto _ : state) {
    auto url = parse_url(backend_url);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_ParseUrl_BackendPage);

}  // namespace
