#pragma once
// Reading and writing files for page commands: regular files only (a FIFO
// or device can never hold a caller), a final link never followed, every
// descriptor closed on exec so no child inherits it, and every read bounded.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "result.h"

namespace sorn::os {

// Reads the whole regular file; fails with "larger than <n> MiB" (or bytes)
// when it holds more than `max_bytes`, "not a regular file", or the system
// error text.
Result<std::vector<std::uint8_t>> read_regular_file(const std::filesystem::path& path,
                                                    std::uint64_t max_bytes);

struct WriteOptions {
  bool append = false;  // else the file is truncated first
  bool create = true;   // else a missing file fails
};

// Writes `bytes` to the regular file at `path`.
Result<void> write_regular_file(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes, const WriteOptions& options);

struct OpenOptions {
  bool read = false;
  bool write = false;
  bool append = false;
  bool truncate = false;
  bool create = false;
};

// A regular file held open; closed when the object goes. Writes from
// several threads at once are safe.
class OpenFile {
 public:
  static Result<OpenFile> open(const std::filesystem::path& path, const OpenOptions& options);

  OpenFile(OpenFile&& other) noexcept;
  OpenFile& operator=(OpenFile&& other) noexcept;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile();

  // Writes all of `bytes` at the file's position; answers the count.
  Result<std::size_t> write(std::span<const std::uint8_t> bytes);

 private:
  explicit OpenFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

}  // namespace sorn::os
