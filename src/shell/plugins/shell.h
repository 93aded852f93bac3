#pragma once
// The child-process and URL-opening plug-in.

#include <functional>
#include <string>

#include "shell/plugin.h"
#include "result.h"

namespace sorn::shell::plugins {

// The plug-in's state: opening a text with the system's default handler.
class UrlOpener {
 public:
  using OpenFunction = std::function<Result<void>(const std::string& url)>;
  explicit UrlOpener(OpenFunction open);
  Result<void> open(const std::string& url) const { return open_(url); }

 private:
  OpenFunction open_;
};

Plugin shell_init();

}  // namespace sorn::shell::plugins
