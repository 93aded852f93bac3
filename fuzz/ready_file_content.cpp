// The ready file's content rules on any text: how lines are split, which
// line holds the URL, what is cut from it and what counts as an error report.

#include <cstdint>
#include <string>
#include <string_view>

#include "backend/ready_file.h"
#include "fuzz_check.h"

namespace {

using sorn::fuzz::require;
namespace backend = sorn::backend;

bool has_marker(std::string_view text) {
  return text.find("http://") != std::string_view::npos ||
         text.find("https://") != std::string_view::npos;
}

bool is_ascii_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);

  const auto lines = backend::split_lines(content);
  std::size_t covered = 0;
  for (std::string_view line : lines) {
    require(line.find('\n') == std::string_view::npos, "a line holds no line feed");
    // Each line is a view into the content, in order, with nothing skipped
    // but its line feed and a carriage return right before it.
    require(line.data() == content.data() + covered, "lines follow one another");
    covered += line.size();
    if (covered < content.size() && content[covered] == '\r') ++covered;
    if (covered < content.size()) {
      require(content[covered] == '\n', "a line ends at a line feed");
      ++covered;
    }
  }
  require(covered == content.size(), "the lines cover the content");

  const auto url_line = backend::find_url_line(lines);
  // No marker holds a line feed or a carriage return, so none spans lines.
  require(url_line.has_value() == has_marker(content), "a URL line is found in content with a marker");
  if (url_line) {
    require(has_marker(*url_line), "the URL line holds a marker");
    const std::string url = backend::extract_url(*url_line);
    require(url.starts_with("http://") || url.starts_with("https://"),
            "the URL starts at its marker");
    require(url == backend::url_from_content(content), "the content's URL is its URL line's");
  }

  const std::string url = backend::url_from_content(content);
  if (!url.empty()) {
    require(!is_ascii_space(url.front()) && !is_ascii_space(url.back()),
            "no white space around the URL");
  }
  require(content.find(url) != std::string_view::npos, "the URL is part of the content");
  require(backend::is_error_report(content) == content.starts_with("ERROR:"),
          "an error report starts with ERROR:");
  return 0;
}
