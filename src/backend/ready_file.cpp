/*
 * Reads the ready file the backend writes and pulls its URL out. The content is split into lines,
 * and the first line that mentions an http or https scheme is taken from that scheme onward and
 * trimmed of Unicode white space. Content starting with ERROR: is a report rather than a URL, and
 * `check_backend_url` accepts only what the URL parser reads as http or https.
 */
#include "backend/ready_file.h"

#include <array>

#include "backend/quoted_path.h"
#include "os/files.h"
#include "os/utf8.h"
#include "shell/acl/url.h"

namespace sorn::backend {
namespace {

// Unicode White_Space, as UTF-8.
constexpr std::array<std::string_view, 25> white_space{
    "\t", "\n", "\v", "\f", "\r", " ",
    "\u0085", "\u00A0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005",
    "\u2006", "\u2007", "\u2008", "\u2009", "\u200A", "\u2028", "\u2029", "\u202F", "\u205F",
    "\u3000"};

std::string_view trim_white_space(std::string_view text) {
  // Passes repeat until one removes nothing, since removing one space from an end can expose
  // another that was listed earlier.
  for (bool trimmed = true; trimmed;) {
    trimmed = false;
    for (std::string_view space : white_space) {
      if (text.starts_with(space)) {
        text.remove_prefix(space.size());
        trimmed = true;
      }
      if (text.ends_with(space)) {
        text.remove_suffix(space.size());
        trimmed = true;
      }
    }
  }
  return text;
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view content) {
  std::vector<std::string_view> lines;
  while (!content.empty()) {
    size_t end = content.find('\n');
    std::string_view line = content.substr(0, end);
    content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
    // Only a line ended by a newline loses a trailing carriage return, so "a\r\nb\r" splits into
    // "a" and "b\r".
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
  }
  return lines;
}

std::optional<std::string_view> find_url_line(const std::vector<std::string_view>& lines) {
  for (std::string_view line : lines) {
    if (line.find("http://") != std::string_view::npos ||
        line.find("https://") != std::string_view::npos) {
      return line;
    }
  }
  return std::nullopt;
}

std::string extract_url(std::string_view line) {
  size_t start = line.find("http://");
  if (start == std::string_view::npos) start = line.find("https://");
  if (start == std::string_view::npos) start = 0;
  return std::string(trim_white_space(line.substr(start)));
}

bool is_error_report(std::string_view content) { return content.starts_with("ERROR:"); }

std::string url_from_content(std::string_view content) {
  if (auto line = find_url_line(split_lines(content))) return extract_url(*line);
  // Without such a line, the whole trimmed content is answered, and `check_backend_url` judges it.
  return std::string(trim_white_space(content));
}

Result<void> check_backend_url(std::string_view url) {
  auto parsed = shell::parse_url(url);
  if (parsed && (parsed->protocol == "http" || parsed->protocol == "https")) return {};
  return make_error("Backend reported an address that is not an http or https URL: " +
                    quoted_form(url));
}

Result<std::string> read_ready_file(const std::filesystem::path& path) {
  auto content = os::read_own_regular_file(path, ready_file_max_bytes);
  if (!content) return content;
  if (!os::is_valid_utf8(*content)) return make_error("stream did not contain valid UTF-8");
  return content;
}

}  // namespace sorn::backend
