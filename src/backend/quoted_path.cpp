/*
 * Writes text in a quoted, escaped form for the supervisor's messages. It works byte by byte on
 * UTF-8, so multibyte characters pass through unchanged, apart from the two-byte C1 controls.
 */
#include "backend/quoted_path.h"

#include <cstdio>

#include "os/paths.h"

namespace sorn::backend {
namespace {

void append_escaped_control(std::string& out, unsigned code) {
  switch (code) {
    case '\n': out += "\\n"; break;
    case '\r': out += "\\r"; break;
    case '\t': out += "\\t"; break;
    default: {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u{%x}", code);
      out += escape;
    }
  }
}

}  // namespace

std::string quoted_form(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    // C1 controls are U+0080..U+009F, encoded as C2 80..C2 9F.
    if (byte == 0xC2 && i + 1 < text.size()) {
      auto next = static_cast<unsigned char>(text[i + 1]);
      if (next >= 0x80 && next <= 0x9F) {
        append_escaped_control(out, next);
        ++i;
        continue;
      }
    }
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += text[i];
    } else if (byte < 0x20 || byte == 0x7F) {
      append_escaped_control(out, byte);
    } else {
      out += text[i];
    }
  }
  out += '"';
  return out;
}

std::string quoted_path(const std::filesystem::path& path) { return quoted_form(os::path_text(path)); }

}  // namespace sorn::backend
