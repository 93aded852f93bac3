/*
 * A state-machine URL parser in the manner of the WHATWG basic URL parser, plus conversion between
 * the internal UrlRecord and the public Url, and serialisation. `parse_url` turns an optional base
 * Url back into a record with `to_record`, runs `basic_parse`, and converts the result with
 * `to_url`. `basic_parse` keeps a read pointer, a text buffer and three flags. Many states hand
 * over by stepping the pointer back one, so the next iteration re-reads the same character in the
 * new state. With a state override, only part of an existing record is edited, and several states
 * return as soon as that part is set.
 */
#include "shell/acl/url.h"

#include <string>

#include "shell/acl/percent_encode.h"
#include "shell/acl/url_host.h"
#include "shell/acl/url_parser.h"

namespace sorn::shell::url_detail {

namespace {

// Stands for the position just past the input. Characters are read as unsigned char (0 to 255), so
// a real character can never equal it.
constexpr int eof = -1;

bool is_alpha(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
// Lowers ASCII letters only: 'A' (0x41) + 32 is 'a'. Every other byte, including non-ASCII, is
// returned unchanged.
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool equals_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  }
  return true;
}

// The "%2e" forms are matched case-insensitively, so "%2E" and ".%2E" count as dot segments too.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignore_case(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignore_case(s, ".%2e") || equals_ignore_case(s, "%2e.") ||
         equals_ignore_case(s, "%2e%2e");
}

// Accepts both "C:" and "c|". Only the ':' form counts as normalized, and the path state rewrites
// a leading '|' to ':'.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_alpha(s[0]) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) {
  return is_windows_drive_letter(s) && s[1] == ':';
}

// The drive letter must be followed by the end or by a separator, so "c:/x" starts with one but
// "c:x" does not.
bool starts_with_windows_drive_letter(std::string_view s) {
  return s.size() >= 2 && is_windows_drive_letter(s.substr(0, 2)) &&
         (s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#');
}

// Drops the last path segment, except a file URL's lone normalized drive letter, which stays so
// that ".." cannot climb above "C:".
void shorten_path(UrlRecord& url) {
  if (url.scheme == "file" && url.path.size() == 1 &&
      is_normalized_windows_drive_letter(url.path[0])) {
    return;
  }
  if (!url.path.empty()) url.path.pop_back();
}

bool includes_credentials(const UrlRecord& url) {
  return !url.username.empty() || !url.password.empty();
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go
// everywhere (only the latter when a state override is given).
std::string preprocess(std::string_view input, bool strip_ends) {
  // Ends are stripped only without a state override.
  if (strip_ends) {
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) input.remove_prefix(1);
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) input.remove_suffix(1);
  }
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// Expects only ASCII digits: the port state collects nothing else and `to_record` checks its input
// first. Returning as soon as the value passes 65535 keeps long digit strings from overflowing. An
// empty string gives 0, but both callers check for that beforehand.
std::optional<std::uint16_t> parse_port_digits(std::string_view digits) {
  unsigned long value = 0;
  for (char c : digits) {
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

}  // namespace

bool is_special_scheme(std::string_view scheme) {
  return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
         scheme == "ftp" || scheme == "file";
}

// Only these schemes have a default. "file" and non-special schemes get none, so a port on them is
// never dropped as a default.
std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

bool UrlRecord::is_special() const { return is_special_scheme(scheme); }

bool basic_parse(std::string_view raw_input, const UrlRecord* base, UrlRecord& url,
                 std::optional<ParseState> state_override) {
  using S = ParseState;
  const std::string input = preprocess(raw_input, !state_override);
  const auto size = static_cast<std::ptrdiff_t>(input.size());
  S state = state_override.value_or(S::scheme_start);
  std::string buffer;
  // at_sign_seen: an '@' has already ended some userinfo. inside_brackets: between '[' and ']', so
  // an IPv6 ':' is not taken as the port separator. password_token_seen: the first ':' of the
  // userinfo has been consumed.
  bool at_sign_seen = false, inside_brackets = false, password_token_seen = false;

  // Looks at the character after `pointer`, not the one at it.
  auto remaining_starts_with = [&](std::ptrdiff_t pointer, char c) {
    return pointer + 1 < size && input[pointer + 1] == c;
  };

  // The pointer runs up to `size` inclusive, so each state sees `eof` as a real input once. States
  // move the pointer back (by one, by a whole buffer, or to -1) to re-read characters.
  for (std::ptrdiff_t pointer = 0;; ++pointer) {
    const int c = pointer < size ? static_cast<unsigned char>(input[pointer]) : eof;
    const bool path_end = c == eof || c == '/' || c == '?' || c == '#' ||
                          (url.is_special() && c == '\\');

    switch (state) {
      case S::scheme_start:
        if (is_alpha(c)) {
          buffer += to_lower(static_cast<char>(c));
          state = S::scheme;
        } else {
          state = S::no_scheme;
          // Steps back so that no_scheme sees this first character again.
          --pointer;
        }
        break;

      case S::scheme:
        if (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.') {
          buffer += to_lower(static_cast<char>(c));
        } else if (c == ':') {
          url.scheme = std::move(buffer);
          buffer.clear();
          if (url.scheme == "file") {
            state = S::file;
          } else if (url.is_special() && base && base->scheme == url.scheme) {
            state = S::special_relative_or_authority;
          } else if (url.is_special()) {
            state = S::special_authority_slashes;
          } else if (remaining_starts_with(pointer, '/')) {
            state = S::path_or_authority;
            ++pointer;
          } else {
            // Anything else after the colon, as in "mailto:x", becomes an opaque path.
            url.opaque_path = "";
            state = S::opaque_path;
          }
        } else {
          buffer.clear();
          state = S::no_scheme;
          // Restarts from the first character: the loop's ++pointer makes it 0, and the whole
          // input is read again as scheme-less, as with "a b".
          pointer = -1;
        }
        break;

      case S::no_scheme:
        // Fails without a base. A base with an opaque path allows only a bare fragment: "#x"
        // against "mailto:y" gives "mailto:y#x".
        if (!base || (base->opaque_path && c != '#')) return false;
        if (base->opaque_path) {
          url.scheme = base->scheme;
          url.opaque_path = base->opaque_path;
          url.query = base->query;
          url.fragment = "";
          state = S::fragment;
        } else {
          state = base->scheme != "file" ? S::relative : S::file;
          --pointer;
        }
        break;

      case S::special_relative_or_authority:
        // Only "//" leads to an authority; "/x" and "x" are resolved relative to the base.
        if (c == '/' && remaining_starts_with(pointer, '/')) {
          state = S::special_authority_ignore_slashes;
          ++pointer;
        } else {
          state = S::relative;
          --pointer;
        }
        break;

      case S::path_or_authority:
        if (c == '/') {
          state = S::authority;
        } else {
          state = S::path;
          --pointer;
        }
        break;

      case S::relative:
        // `base` is non-null here: relative is entered only from no_scheme or
        // special_relative_or_authority, and both require a base.
        url.scheme = base->scheme;
        if (c == '/' || (url.is_special() && c == '\\')) {
          state = S::relative_slash;
        } else {
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = "";
            state = S::query;
          } else if (c == '#') {
            url.fragment = "";
            state = S::fragment;
          } else if (c != eof) {
            url.query.reset();
            shorten_path(url);
            state = S::path;
            --pointer;
          }
        }
        break;

      case S::relative_slash:
        if (url.is_special() && (c == '/' || c == '\\')) {
          state = S::special_authority_ignore_slashes;
        } else if (c == '/') {
          state = S::authority;
        } else {
          // "/x" keeps the base's authority, but the path starts afresh.
          url.username = base->username;
          url.password = base->password;
          url.host = base->host;
          url.port = base->port;
          state = S::path;
          --pointer;
        }
        break;

      case S::special_authority_slashes:
        // Always moves on. The second slash is consumed only if both are present; otherwise the
        // character is re-read, so "http:h" still reaches the authority.
        state = S::special_authority_ignore_slashes;
        if (c == '/' && remaining_starts_with(pointer, '/')) {
          ++pointer;
        } else {
          --pointer;
        }
        break;

      case S::special_authority_ignore_slashes:
        if (c != '/' && c != '\\') {
          state = S::authority;
          --pointer;
        }
        break;

      case S::authority:
        if (c == '@') {
          // A further '@' shows that the earlier one belonged to the userinfo, so it is put back
          // as "%40": "a@b@h" gives username "a%40b" and host "h".
          if (at_sign_seen) buffer.insert(0, "%40");
          at_sign_seen = true;
          // Only the first ':' separates the username from the password. Later colons go into the
          // password encoded as "%3A".
          for (char b : buffer) {
            if (b == ':' && !password_token_seen) {
              password_token_seen = true;
              continue;
            }
            append_encoded(password_token_seen ? url.password : url.username,
                           static_cast<unsigned char>(b), EncodeSet::userinfo);
          }
          buffer.clear();
        } else if (path_end) {
          if (at_sign_seen && buffer.empty()) return false;
          pointer -= static_cast<std::ptrdiff_t>(buffer.size()) + 1;
          buffer.clear();
          state = S::host;
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case S::host:
      case S::hostname:
        // A file URL's host under an override goes to file_host, which accepts an empty host and
        // maps "localhost".
        if (state_override && url.scheme == "file") {
          --pointer;
          state = S::file_host;
        } else if (c == ':' && !inside_brackets) {
          // An empty host before ':' fails, and a hostname-only override may not set a port.
          if (buffer.empty() || state_override == S::hostname) return false;
          // Non-special schemes get an opaque host, which is not decoded or mapped.
          auto host = parse_host(buffer, !url.is_special());
          if (!host) return false;
          url.host = std::move(host);
          buffer.clear();
          state = S::port;
        } else if (path_end) {
          --pointer;
          if (url.is_special() && buffer.empty()) return false;
          // An override may not empty the host while credentials or a port remain.
          if (state_override && buffer.empty() && (includes_credentials(url) || url.port)) {
            return false;
          }
          auto host = parse_host(buffer, !url.is_special());
          if (!host) return false;
          url.host = std::move(host);
          buffer.clear();
          state = S::path_start;
          if (state_override) return true;
        } else {
          // Bracket tracking keeps the colons of "[::1]" in the buffer.
          if (c == '[') inside_brackets = true;
          if (c == ']') inside_brackets = false;
          buffer += static_cast<char>(c);
        }
        break;

      case S::port:
        if (is_digit(c)) {
          buffer += static_cast<char>(c);
        } else if (path_end || state_override) {
          if (!buffer.empty()) {
            auto port = parse_port_digits(buffer);
            if (!port) return false;
            url.port = port == default_port(url.scheme) ? std::nullopt : port;
            buffer.clear();
            if (state_override) return true;
          }
          // An override that supplied no digits fails.
          if (state_override) return false;
          state = S::path_start;
          --pointer;
        } else {
          return false;
        }
        break;

      case S::file:
        url.scheme = "file";
        // A file URL always gets a host, empty unless set later.
        url.host = "";
        if (c == '/' || c == '\\') {
          state = S::file_slash;
        } else if (base && base->scheme == "file") {
          url.host = base->host;
          url.path = base->path;
          url.query = base->query;
          if (c == '?') {
            url.query = "";
            state = S::query;
          } else if (c == '#') {
            url.fragment = "";
            state = S::fragment;
          } else if (c != eof) {
            url.query.reset();
            // Checks the remaining input from the current character. A leading drive letter
            // replaces the base path rather than resolving against it.
            if (!starts_with_windows_drive_letter(std::string_view(input).substr(pointer))) {
              shorten_path(url);
            } else {
              url.path.clear();
            }
            state = S::path;
            --pointer;
          }
        } else {
          state = S::path;
          --pointer;
        }
        break;

      case S::file_slash:
        if (c == '/' || c == '\\') {
          state = S::file_host;
        } else {
          // A single slash, as in "file:/x", inherits the base host and the base's drive letter,
          // unless the input brings a drive letter of its own.
          if (base && base->scheme == "file") {
            url.host = base->host;
            if (!starts_with_windows_drive_letter(std::string_view(input).substr(pointer)) &&
                !base->path.empty() && is_normalized_windows_drive_letter(base->path[0])) {
              url.path.push_back(base->path[0]);
            }
          }
          state = S::path;
          --pointer;
        }
        break;

      case S::file_host:
        if (c == eof || c == '/' || c == '\\' || c == '?' || c == '#') {
          --pointer;
          if (!state_override && is_windows_drive_letter(buffer)) {
            // The buffer is kept: the path state takes it as the first segment.
            state = S::path;
          } else if (buffer.empty()) {
            url.host = "";
            if (state_override) return true;
            state = S::path_start;
          } else {
            auto host = parse_host(buffer, !url.is_special());
            if (!host) return false;
            // "localhost" is stored as the empty host.
            if (*host == "localhost") host = "";
            url.host = std::move(host);
            if (state_override) return true;
            buffer.clear();
            state = S::path_start;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case S::path_start:
        // Special URLs consume one leading '/' or '\'. Any other first character is re-read as
        // path text.
        if (url.is_special()) {
          state = S::path;
          if (c != '/' && c != '\\') --pointer;
        } else if (!state_override && c == '?') {
          url.query = "";
          state = S::query;
        } else if (!state_override && c == '#') {
          url.fragment = "";
          state = S::fragment;
        } else if (c != eof) {
          state = S::path;
          if (c != '/') --pointer;
        } else if (state_override && !url.host) {
          url.path.emplace_back();
        }
        break;

      case S::path:
        // A segment ends at the end of input or at a slash. '?' and '#' end it only without an
        // override.
        if (c == eof || c == '/' || (url.is_special() && c == '\\') ||
            (!state_override && (c == '?' || c == '#'))) {
          const bool slash = c == '/' || (url.is_special() && c == '\\');
          // ".." removes the last segment. When nothing follows, an empty segment keeps the
          // trailing slash: "/a/b/.." gives "/a/", while "/a/b/../c" gives "/a/c".
          if (is_double_dot(buffer)) {
            shorten_path(url);
            if (!slash) url.path.emplace_back();
          } else if (is_single_dot(buffer)) {
            if (!slash) url.path.emplace_back();
          } else {
            // A leading drive-letter segment of a file path is normalized, so "c|" becomes "c:".
            if (url.scheme == "file" && url.path.empty() && is_windows_drive_letter(buffer)) {
              buffer[1] = ':';
            }
            url.path.push_back(buffer);
          }
          buffer.clear();
          if (c == '?') {
            url.query = "";
            state = S::query;
          } else if (c == '#') {
            url.fragment = "";
            state = S::fragment;
          }
        } else {
          append_encoded(buffer, static_cast<unsigned char>(c), EncodeSet::path);
        }
        break;

      case S::opaque_path:
        if (!state_override && c == '?') {
          url.query = "";
          state = S::query;
        } else if (!state_override && c == '#') {
          url.fragment = "";
          state = S::fragment;
        } else if (!state_override && c == ' ' &&
                   (remaining_starts_with(pointer, '?') || remaining_starts_with(pointer, '#'))) {
          // Encoded, so that the path keeps its end if the query or fragment
          // is taken away: a trailing space would be stripped on parsing.
          *url.opaque_path += "%20";
        } else if (c != eof) {
          // An opaque path encodes only controls and non-ASCII bytes.
          append_encoded(*url.opaque_path, static_cast<unsigned char>(c), EncodeSet::c0_control);
        }
        break;

      case S::query:
        // Query text is gathered raw and encoded once at its end. The special set also encodes
        // "'".
        if ((!state_override && c == '#') || c == eof) {
          *url.query += percent_encode(
              buffer, url.is_special() ? EncodeSet::special_query : EncodeSet::query);
          buffer.clear();
          if (c == '#') {
            url.fragment = "";
            state = S::fragment;
          }
        } else {
          buffer += static_cast<char>(c);
        }
        break;

      case S::fragment:
        // Fragment bytes are encoded as they arrive, with no buffering.
        if (c != eof) append_encoded(*url.fragment, static_cast<unsigned char>(c), EncodeSet::fragment);
        break;
    }
    // A state may have stepped back from the end: stop only at the end.
    if (pointer >= size) break;
  }
  return true;
}

std::string serialize_path(const UrlRecord& url) {
  // An opaque path is returned as it stands. Otherwise each segment is prefixed with '/', so an
  // empty list gives "" and [""] gives "/".
  if (url.opaque_path) return *url.opaque_path;
  std::string out;
  for (const auto& segment : url.path) {
    out += '/';
    out += segment;
  }
  return out;
}

Url to_url(const UrlRecord& record) {
  Url url;
  url.protocol = record.scheme;
  url.username = record.username;
  url.password = record.password;
  url.hostname = record.host.value_or("");
  // Only a non-default port is stored, so "" covers both no port and the default.
  url.port = record.port ? std::to_string(*record.port) : "";
  url.pathname = serialize_path(record);
  url.search = record.query.value_or("");
  url.hash = record.fragment.value_or("");
  url.has_host = record.host.has_value();
  url.has_query = record.query.has_value();
  url.has_hash = record.fragment.has_value();
  url.opaque_path = record.opaque_path.has_value();
  return url;
}

std::optional<UrlRecord> to_record(const Url& url) {
  UrlRecord record;
  record.scheme = url.protocol;
  record.username = url.username;
  record.password = url.password;
  if (url.has_host) record.host = url.hostname;
  if (!url.port.empty()) {
    // Rejects strings such as "-1" or "8a" before `parse_port_digits`, which expects only digits.
    if (url.port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    record.port = parse_port_digits(url.port);
    if (!record.port) return std::nullopt;
  }
  if (url.opaque_path) {
    record.opaque_path = url.pathname;
  } else if (!url.pathname.empty()) {
    // A serialised path is "/" followed by the segments joined with "/";
    // no segment holds a "/" of its own.
    std::string_view rest = std::string_view(url.pathname).substr(1);
    // Splits "/a//b" into ["a", "", "b"], and "/" into a single empty segment, mirroring
    // `serialize_path`.
    for (;;) {
      auto slash = rest.find('/');
      record.path.emplace_back(rest.substr(0, slash));
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
  if (url.has_query) record.query = url.search;
  if (url.has_hash) record.fragment = url.hash;
  return record;
}

}  // namespace sorn::shell::url_detail

namespace sorn::shell {

Result<Url> parse_url(std::string_view input, const Url* base) {
  url_detail::UrlRecord record;
  std::optional<url_detail::UrlRecord> base_record;
  if (base) {
    // An unusable base fails before any input is parsed.
    base_record = url_detail::to_record(*base);
    if (!base_record) return make_error("invalid base URL");
  }
  if (!url_detail::basic_parse(input, base_record ? &*base_record : nullptr, record)) {
    return make_error("invalid URL");
  }
  return url_detail::to_url(record);
}

std::string serialize_url(const Url& url) {
  std::string out = url.protocol + ":";
  if (url.has_host) {
    out += "//";
    // Userinfo is written only when a username or password is present, and the ':' only when the
    // password is non-empty.
    if (!url.username.empty() || !url.password.empty()) {
      out += url.username;
      if (!url.password.empty()) out += ":" + url.password;
      out += '@';
    }
    out += url.hostname;
    if (!url.port.empty()) out += ":" + url.port;
  } else if (!url.opaque_path && url.pathname.starts_with("//")) {
    // Keeps a path that begins with an empty segment from reading as a host.
    out += "/.";
  }
  // Without a host, a pathname of "//x" becomes "s:/.//x", so parsing it again does not treat "x"
  // as a host.
  out += url.pathname;
  if (url.has_query) out += "?" + url.search;
  if (url.has_hash) out += "#" + url.hash;
  return out;
}

}  // namespace sorn::shell
