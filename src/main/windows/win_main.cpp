// The Windows program's entry. WebView2 cannot be built on the machines that
// build Sorn, so this form's platform has no web view: the program builds
// its context on its thread as always and then ends, as any failed shell
// run does, with the shell's fatal message and exit code 101.

#include "main/app_main.h"
#include "os/diagnostics.h"
#include "os/standard_streams.h"

namespace {

class NoWebViewPlatform final : public sorn::shell::Platform {
 public:
  sorn::Result<void> run(sorn::shell::AppParts, sorn::shell::AppContext) override {
    return sorn::make_error("this build of Sorn has no web view (WebView2)");
  }
};

}  // namespace

int main() {
  sorn::os::set_diagnostics_enabled(sorn::os::guard_standard_streams());
  NoWebViewPlatform platform;
  sorn::app_main(platform);
}
