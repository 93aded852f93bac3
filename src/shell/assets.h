#pragma once
// Pages stored inside the program, Brotli-compressed, behind a perfect hash.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace sorn::shell {

struct EmbeddedAsset {
  std::string_view key;                  // "/index.html"
  std::span<const std::uint8_t> brotli;  // stored bytes
};

struct EmbeddedAssetTable {
  std::uint64_t hash_key = 0;
  std::span<const std::pair<std::uint32_t, std::uint32_t>> displacements;
  std::span<const EmbeddedAsset> entries;

  // The stored bytes of exactly `key`, or nothing. Nothing is decoded.
  const EmbeddedAsset* find(std::string_view key) const;
  // The decoded bytes of exactly `key`, or nothing.
  std::optional<std::string> get(std::string_view key) const;
  std::span<const EmbeddedAsset> list() const { return entries; }
};

// The page for a request path of the app scheme: percent-decoded, a leading
// and a trailing "/" removed, "" replaced by "index.html"; then the key
// "/" + path, the key + ".html", the key + "/index.html" and last
// "/index.html" are tried in turn. Answers the decoded page or nothing.
std::optional<std::string> load_app_page(const EmbeddedAssetTable& table,
                                         std::string_view request_path);

}  // namespace sorn::shell
