#pragma once
// Path operations on POSIX path texts, by their letters alone: nothing here
// looks at the file system, so "..", links and missing entries are handled
// the same whatever the disk holds.

#include <string>
#include <string_view>
#include <vector>

#include "result.h"

namespace sorn::shell::areas::posix_path {

// The last component, trailing slashes ignored; a path of slashes alone
// answers "/". `suffix`, when not empty and not the whole name, is taken
// off the end of the name.
std::string basename(std::string_view path, std::string_view suffix = {});
// Everything before the last component: "." when there is nothing before
// it, "/" for a path of slashes alone or a component right under the root.
std::string dirname(std::string_view path);
// The last component's text after its last dot, without the dot; empty when
// the name has no dot or only a leading one (".profile").
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);
// Collapses repeated slashes, drops "." components and resolves ".."
// against the component before it (at the root it goes nowhere; a relative
// path keeps a leading ".."). Never ends in a slash, except the root "/"; an
// empty result is ".".
std::string normalize(std::string_view path);
// The parts joined with slashes, then normalised; an absolute part after
// the first is appended like any other.
std::string join(const std::vector<std::string>& parts);
// The parts taken from left to right, each absolute part starting afresh,
// then normalised. Fails when no part is absolute: pages have no working
// folder that a relative path could be resolved against.
Result<std::string> resolve(const std::vector<std::string>& parts);

}  // namespace sorn::shell::areas::posix_path
