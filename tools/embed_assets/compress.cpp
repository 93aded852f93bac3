/*
 * Compresses text into one Brotli stream at maximum quality in text mode, sizing the buffer for
 * the worst case, then trimming it.
 */
#include "compress.h"

#include <brotli/encode.h>

namespace sorn::tools {

std::optional<std::vector<std::uint8_t>> brotli_compress(std::string_view data) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(data.size()));
  std::size_t size = out.size();
  if (out.empty() ||
      !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size, out.data())) {
    return std::nullopt;
  }
  // The encoder rewrites size from the buffer's capacity to the bytes it actually wrote.
  out.resize(size);
  return out;
}

}  // namespace sorn::tools
