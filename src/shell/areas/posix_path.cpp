/*
 * Path operations on text alone, working on string_views and building new strings only for the
 * results. normalize does most of the work: join and resolve each assemble a single text and hand
 * it to normalize, and extname builds on basename.
 */
#include "shell/areas/posix_path.h"

namespace sorn::shell::areas::posix_path {
namespace {

bool only_slashes(std::string_view path) {
  // An empty text is not "only slashes", so basename("") goes on and answers "".
  return !path.empty() && path.find_first_not_of('/') == std::string_view::npos;
}

std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

std::string basename(std::string_view path, std::string_view suffix) {
  if (only_slashes(path)) return "/";
  path = without_trailing_slashes(path);
  // After trimming, "a/b.txt/" becomes "a/b.txt", and the name is "b.txt".
  std::string_view name = path.substr(path.rfind('/') + 1);  // npos + 1 == 0
  // A suffix equal to the whole name is kept: basename("a/.txt", ".txt") answers ".txt".
  if (!suffix.empty() && suffix.size() < name.size() && name.ends_with(suffix)) {
    name.remove_suffix(suffix.size());
  }
  return std::string(name);
}

// "/a/b//c/" is trimmed to "/a/b//c", cut before "c" to "/a/b//", then cleared of slashes to
// "/a/b"; "/a" cuts to an empty text and answers "/".
std::string dirname(std::string_view path) {
  if (only_slashes(path)) return "/";
  path = without_trailing_slashes(path);
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  path = path.substr(0, slash);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path.empty() ? "/" : std::string(path);
}

std::string extname(std::string_view path) {
  std::string name = basename(path);
  auto dot = name.rfind('.');
  // ".profile" has its dot at 0 and answers ""; "a.tar.gz" answers "gz". ".." has its last dot at
  // 1, so it needs its own test.
  if (dot == std::string::npos || dot == 0 || name == "..") return "";
  return name.substr(dot + 1);
}

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

// Splits on slashes and keeps a stack of parts. The relative "a/../../b" pushes a, pops it, keeps
// the second ".." because nothing is left to cancel, then pushes b, giving "../b"; "/../x" gives
// "/x".
std::string normalize(std::string_view path) {
  const bool absolute = is_absolute(path);
  std::vector<std::string_view> kept;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." never cancels an earlier ".." that was kept.
      if (!kept.empty() && kept.back() != "..") {
        kept.pop_back();
        continue;
      }
      if (absolute) continue;  // above the root is the root
    }
    kept.push_back(part);
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) result += '/';
    result += kept[i];
  }
  return result.empty() ? "." : result;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  // {"a", "/b"} joins to "a//b", which normalises to "a/b".
  return normalize(joined);
}

// {"/x", "y", "/z", "w"} gives "/z/w": each absolute part replaces everything before it, including
// any relative parts ahead of it.
Result<std::string> resolve(const std::vector<std::string>& parts) {
  std::string resolved;
  bool anchored = false;
  for (const auto& part : parts) {
    if (is_absolute(part)) {
      resolved = part;
      anchored = true;
    } else if (!part.empty()) {
      resolved += '/';
      resolved += part;
    }
  }
  if (!anchored) {
    return make_error("none of the paths is absolute, and a page has no working folder to "
                      "resolve a relative path against");
  }
  return normalize(resolved);
}

}  // namespace sorn::shell::areas::posix_path
