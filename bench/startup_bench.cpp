// Work done once per start or per app-page load: assembling the context,
// decoding the built-in loading page, reading the backend's URL from its
// ready file.

#include <benchmark/benchmark.h>

#include "backend/ready_file.h"
#include "context/app_context.h"
#include "context/embedded/embedded_assets.h"

namespace {

// `decoded` keeps the last page's size, so the bytes reported are iterations times that size: 1000
// iterations of a 2048-byte page report 2,048,000.
void BM_LoadAppPage_Index(benchmark::State& state) {
  std::size_t decoded = 0;
  for (auto _ : state) {
    auto page = sorn::shell::load_app_page(sorn::context::embedded_assets, "/index.html");
    if (!page) {
      state.SkipWithError("the loading page is not in the program");
      return;
    }
    decoded = page->size();
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * decoded));
}
BENCHMARK(BM_LoadAppPage_Index);

// A failed build skips the case with the builder's own error text.
void BM_BuildAppContext(benchmark::State& state) {
  for (auto _ : state) {
    auto context = sorn::context::build_app_context();
    if (!context) {
      state.SkipWithError(context.error().c_str());
      return;
    }
    benchmark::DoNotOptimize(context);
  }
}
BENCHMARK(BM_BuildAppContext)->Unit(benchmark::kMicrosecond);

// Carriage-return line endings and two lines before the one with the URL make the timed call split
// lines and find the URL line, not just read one line.
void BM_UrlFromReadyFile(benchmark::State& state) {
  const std::string content =
      "Kavo host starting\r\nlistening on port 5001\r\nready: http://127.0.0.1:5001/\r\n";
  for (auto _ : state) {
    auto url = sorn::backend::url_from_content(content);
    benchmark::DoNotOptimize(url);
  }
}
BENCHMARK(BM_UrlFromReadyFile);

}  // namespace
