#pragma once
// Reading and writing files for page commands: regular files only (a FIFO,
// pipe or device can never hold a caller), a final link never followed (on
// Windows no reparse point at all), no descriptor or handle that a child
// could inherit, and every read bounded.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "result.h"

namespace sorn::os {

// Reads the whole regular file; fails with "larger than <n> MiB" (or bytes)
// when it holds more than `max_bytes`, "not a regular file" (a folder too),
// or the system error text.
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
// several threads at once are safe: they run one at a time, so each lands
// whole, at the file's position or, when appending, at its end, whatever
// the system does with writes that race (Wine appends by asking for the
// length and then writing there).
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
  explicit OpenFile(std::intptr_t native) : native_(native) {}
  // The system's reference to the open file: a descriptor on POSIX, a
  // handle's value on Windows; -1 for none on both.
  std::intptr_t native_ = -1;
  std::unique_ptr<std::mutex> writing_ = std::make_unique<std::mutex>();
};

}  // namespace sorn::os
