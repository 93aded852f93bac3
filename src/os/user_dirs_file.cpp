/*
 * Parses the text of an XDG user-dirs file line by line to find one key's folder: it trims leading
 * blanks, reads the quoted value with backslash escapes, and expands a leading $HOME.
 */
#include <string>

#include "os/user_folders.h"

namespace sorn::os {
namespace {

std::string_view trim_start(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// The text between the quotes, escapes undone; nothing when unterminated.
std::optional<std::string> quoted(std::string_view text) {
  if (!text.starts_with('"')) return std::nullopt;
  std::string value;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') return value;
    // A backslash as the last character stays as itself, and the value then counts as
    // unterminated.
    if (c == '\\' && i + 1 < text.size()) c = text[++i];
    value += c;
  }
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> user_dirs_entry(std::string_view file_text, std::string_view key,
                                        const fs::path& home) {
  std::optional<fs::path> found;
  while (!file_text.empty()) {
    auto end = file_text.find('\n');
    std::string_view line = trim_start(file_text.substr(0, end));
    // With no newline left this is the last line, and the loop ends after it.
    file_text = end == std::string_view::npos ? std::string_view() : file_text.substr(end + 1);
    // The '=' check below rejects longer keys that share this prefix, such as KEY2=.
    if (!line.starts_with(key)) continue;
    line = trim_start(line.substr(key.size()));
    if (!line.starts_with('=')) continue;
    auto value = quoted(trim_start(line.substr(1)));
    if (!value) continue;
    // A later line of the same key wins, as it would in a shell.
    if (*value == "$HOME") {
      found = home;
    } else if (value->starts_with("$HOME/")) {
      // "$HOME/Work" with home /home/a gives /home/a/Work; substr(6) drops "$HOME/".
      found = home / value->substr(6);
    } else if (value->starts_with('/')) {
      // Relative or other values leave any earlier match in place.
      found = fs::path(*value);
    }
  }
  return found;
}

}  // namespace sorn::os
