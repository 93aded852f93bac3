/*
 * Matches text against a shell wildcard pattern through fnmatch, with no flags.
 */
#include "os/glob.h"

#include <fnmatch.h>

namespace sorn::os {

bool glob_matches(const std::string& pattern, const std::string& text) {
  return ::fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

}  // namespace sorn::os
