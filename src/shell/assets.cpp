/*
 * Serves pages stored inside the program. A lookup hashes the key to pick one slot of the entry
 * table, confirms the stored key matches exactly, and only then Brotli-decodes that entry's bytes
 * into a string. load_app_page normalises a request path and tries several keys in turn until one
 * is found.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <memory>

#include "shell/acl/percent_encode.h"
#include "shell/perfect_hash.h"

namespace sorn::shell {
namespace {

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

// The whole stream decoded, or nothing when it is corrupt, cut short or
// followed by stray bytes.
std::optional<std::string> decode_brotli(std::span<const std::uint8_t> stream) {
  // The deleter frees the decoder on every return path, including the failure returns inside the
  // loop.
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder) return std::nullopt;

  // The first guess is four times the input plus 64 bytes. A 100-byte stream starts with 464 bytes
  // and doubles to 928 if the decoder needs more room.
  std::string out(stream.size() * 4 + 64, '\0');
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t written = 0;
  for (;;) {
    std::size_t available_out = out.size() - written;
    auto* next_out = reinterpret_cast<std::uint8_t*>(out.data() + written);
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // The decoder advances next_out itself, so the count written is recomputed from the space it
    // left free.
    written = out.size() - available_out;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      out.resize(out.size() * 2);
      continue;
    }
    // Success with input left over means stray bytes after the stream, and any other result is a
    // corrupt or cut-short stream; both give nothing.
    if (result != BROTLI_DECODER_RESULT_SUCCESS || available_in != 0) return std::nullopt;
    out.resize(written);
    return out;
  }
}

}  // namespace

const EmbeddedAsset* EmbeddedAssetTable::find(std::string_view key) const {
  // An empty table would give bucket_of and slot_of a size of zero, so it answers nothing at once.
  if (entries.empty() || displacements.empty()) return nullptr;
  const perfect_hash::Hashes h = perfect_hash::hash(key, hash_key);
  const auto d = displacements[perfect_hash::bucket_of(h, displacements.size())];
  const EmbeddedAsset& entry = entries[perfect_hash::slot_of(h, d, entries.size())];
  // The hash sends any key to some slot, so the stored key is compared to turn away keys that are
  // not in the table.
  return entry.key == key ? &entry : nullptr;
}

std::optional<std::string> EmbeddedAssetTable::get(std::string_view key) const {
  const EmbeddedAsset* asset = find(key);
  if (asset == nullptr) return std::nullopt;
  return decode_brotli(asset->brotli);
}

std::optional<std::string> load_app_page(const EmbeddedAssetTable& table,
                                         std::string_view request_path) {
  std::string path = url_detail::percent_decode(request_path);
  // After decoding, "/docs/" becomes "docs", and "/" becomes "", which then maps to "index.html".
  if (!path.empty() && path.back() == '/') path.pop_back();
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";

  const std::string key = "/" + path;
  // For "docs" the order is "/docs", "/docs.html", "/docs/index.html", then "/index.html", so an
  // unknown path falls back to the index page when one is stored.
  for (const std::string& candidate :
       {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (auto page = table.get(candidate)) return page;
  }
  return std::nullopt;
}

}  // namespace sorn::shell
