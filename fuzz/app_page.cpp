// The app-page look-up with Brotli decoding: any request path against the
// program's real page table, and against a table built from the input whose
// second entry holds the input's bytes as its Brotli stream.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "context/embedded/embedded_assets.h"
#include "fuzz_check.h"
#include "shell/assets.h"
#include "shell/perfect_hash.h"

namespace {

using sorn::fuzz::require;
using sorn::fuzz::take_line;
namespace shell = sorn::shell;

// "index" in one uncompressed meta-block (window bits 16, MLEN - 1 = 4),
// then an empty last meta-block.
constexpr std::uint8_t index_stream[] = {0x40, 0x00, 0x10, 'i', 'n', 'd', 'e', 'x', 0x03};
constexpr std::string_view index_text = "index";

// A key that a request for the key itself finds before the fallback page:
// one leading "/", then a non-empty path with no "%" and no trailing "/".
bool reachable_as_itself(std::string_view key) {
  return key.size() > 1 && key[0] == '/' && key[1] != '/' && key.back() != '/' &&
         key.find('%') == std::string_view::npos;
}

}  // namespace

// Lines: the request path, the second entry's key; the rest is that entry's
// Brotli stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view request_path = take_line(rest);
  const std::string_view key = take_line(rest);
  const std::span<const std::uint8_t> stream(reinterpret_cast<const std::uint8_t*>(rest.data()),
                                             rest.size());

  // The program's own table always has a page to show.
  require(shell::load_app_page(sorn::context::embedded_assets, request_path).has_value(),
          "the real table answers every path");

  std::vector<std::string_view> keys{"/index.html"};
  std::vector<std::span<const std::uint8_t>> streams{index_stream};
  if (key != keys.front()) {
    keys.push_back(key);
    streams.push_back(stream);
  }
  const auto layout = shell::perfect_hash::build(keys);
  require(layout.has_value(), "a table of distinct keys is laid out");
  std::vector<shell::EmbeddedAsset> entries;
  for (std::size_t k : layout->key_at_slot) entries.push_back({keys[k], streams[k]});
  const shell::EmbeddedAssetTable table{layout->hash_key, layout->displacements, entries};

  require(table.get("/index.html") == index_text, "the fixed entry decodes");
  const std::optional<std::string> own = table.get(key);
  const std::optional<std::string> page = shell::load_app_page(table, request_path);
  require(page.has_value(), "the fallback page is always found");
  require(*page == index_text || page == own, "a page comes from one of the table's entries");
  if (reachable_as_itself(key)) {
    require(shell::load_app_page(table, key) == (own ? own : std::string(index_text)),
            "a key is found as itself");
  }
  return 0;
}
