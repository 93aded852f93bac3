#pragma once
// The child-process and URL-opening plug-in. `open` {path} hands an http,
// https, mailto or tel URL to the system's default handler and answers
// null; any other URL is refused. `execute` runs no program: no scope names
// one, so every call is refused.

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

// The URL in the form handed to the system when its scheme is one that
// `open` opens; a refusal that names the URL otherwise.
Result<std::string> openable_url(const std::string& text);

Plugin shell_init();

}  // namespace sorn::shell::plugins
