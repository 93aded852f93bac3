#pragma once
// The ready file: what the backend writes, and how it is read.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace sorn::backend {

inline constexpr const char* ready_file_name = "kavo-host-ready.txt";

// A URL or an error report needs far less; a larger file is refused unread.
inline constexpr std::uint64_t ready_file_max_bytes = 64 * 1024;

// The content's lines, split at line feeds; a carriage return right before
// a line feed belongs to no line.
std::vector<std::string_view> split_lines(std::string_view content);

// The first line that contains "http://" or "https://".
std::optional<std::string_view> find_url_line(const std::vector<std::string_view>& lines);

// The part of `line` from its first "http://" (or, without one, its first
// "https://"), with white space removed at both ends.
std::string extract_url(std::string_view line);

// Content whose first six bytes are "ERROR:" reports a failed start.
bool is_error_report(std::string_view content);

// The URL the backend reported: from its URL line, or else the whole
// content, with white space removed at both ends.
std::string url_from_content(std::string_view content);

// Succeeds when `url` parses as an absolute http or https URL, the only
// addresses the main window may be sent to; else fails with "Backend
// reported an address that is not an http or https URL: " and the quoted
// text. The ready file's folder may be shared, so its text is not trusted.
Result<void> check_backend_url(std::string_view url);

// Reads the whole ready file as UTF-8 text. Fails with the reason alone
// ("not a regular file", "larger than 64 KiB", "stream did not contain
// valid UTF-8", ...).
Result<std::string> read_ready_file(const std::filesystem::path& path);

}  // namespace sorn::backend
