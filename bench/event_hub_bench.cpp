// Emitting one event to the listeners a running window typically has: one
// page listener and one of the program's own.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "shell/event_hub.h"

namespace {

using namespace sorn::shell;

void BM_EventHub_EmitToPageAndNative(benchmark::State& state) {
  std::size_t script_bytes = 0;
  std::size_t payload_bytes = 0;
  // The poster only counts: handing the script to WebKit is not the hub's cost.
  EventHub hub([&script_bytes](const std::string&, std::string script) {
    script_bytes += script.size();
  });
  hub.listen_page("main", "main", "library://changed", 7);
  hub.listen_native("main", "library://changed",
                    [&payload_bytes](EventMessage message) { payload_bytes += message.payload.size(); });
  const nlohmann::json payload = {{"bookId", 4182}, {"title", "Notes from the Harbour"}, {"read", true}};
  for (auto _ : state) {
    auto emitted = hub.emit("library://changed", payload);
    benchmark::DoNotOptimize(emitted);
  }
  if (script_bytes == 0 || payload_bytes == 0) state.SkipWithError("a listener was not reached");
}
BENCHMARK(BM_EventHub_EmitToPageAndNative);

}  // namespace
