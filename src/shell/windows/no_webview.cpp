// The Windows build has no web view (WebView2 cannot be built here), so the
// shell cannot run an application on it: the program gets as far as running
// the shell and ends there with its fatal message.

#include "shell/platform.h"

namespace sorn::shell {

namespace {
constexpr const char* no_webview = "this build of Sorn has no web view (WebView2)";
}

Result<void> run_application(AppParts, AppContext) { return make_error(no_webview); }

Result<void> open_with_default_handler(const std::string&) { return make_error(no_webview); }

}  // namespace sorn::shell
