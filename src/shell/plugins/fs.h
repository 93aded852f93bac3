#pragma once
// The file-system plug-in: ten commands on absolute paths inside the file
// scope (empty at start; widened by what the user picks in the dialog
// plug-in's own dialogs). Contents cross as arrays of byte values; one read
// holds at most `max_read_bytes`. Each command runs on the task pool.
// docs/page-commands/fs.md gives every command's arguments and answer.

#include <cstdint>

#include "shell/plugin.h"

namespace sorn::shell::plugins {

// What read_file answers at most: 16 MiB, sent as up to 64 MiB of JSON.
inline constexpr std::uint64_t max_read_bytes = 16 * 1024 * 1024;
// What read_dir lists at most.
inline constexpr std::size_t max_dir_entries = 65536;

// Made through the plug-in's standard initialisation, a plug-in builder
// named "fs".
Result<Plugin> fs_init();

}  // namespace sorn::shell::plugins
