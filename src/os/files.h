#pragma once
// Files: metadata, renaming, deleting, and the careful read of a file that
// another program wrote into a possibly shared folder.

#include <cstdint>
#include <filesystem>
#include <string>

#include "result.h"

namespace sorn::os {

namespace fs = std::filesystem;

struct Metadata {
  // The length of a regular file; 0 for a folder or any other entry.
  std::uint64_t length = 0;
};

// Metadata of the entry a path names, following links. Fails when the entry
// does not exist or cannot be read.
Result<Metadata> metadata(const fs::path& path);

// Whether the entry itself exists, without following a link.
bool entry_exists(const fs::path& path);

// The full final path of an existing entry.
Result<fs::path> canonical_path(const fs::path& path);

// Renames `from` to `to`, replacing `to` when it exists.
Result<void> rename_replacing(const fs::path& from, const fs::path& to);

Result<void> remove_file(const fs::path& path);

// Reads a whole file that must be a regular file of the current user, never
// following a link and never blocking on a FIFO. Fails with "not a regular
// file", "owned by another user" (also for a file that the user may not
// open), "larger than <n> KiB" when it holds more than `max_bytes`, or the
// system error text.
Result<std::string> read_own_regular_file(const fs::path& path, std::uint64_t max_bytes);

}  // namespace sorn::os
