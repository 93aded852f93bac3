#include "os/glob.h"

#include "os/glob_matcher.h"

namespace sorn::os {

// Windows has no fnmatch, and PathMatchSpec follows other rules (";" lists,
// "*.*"); the portable matcher follows fnmatch's.
bool glob_matches(const std::string& pattern, const std::string& text) {
  return fnmatch_without_flags(pattern, text);
}

}  // namespace sorn::os
