#include "shell/window_handle.h"

#include "shell/application.h"

namespace sorn::shell {

std::optional<ApplicationHandle> WindowHandle::app_handle() const { return core_->app_handle(); }

}  // namespace sorn::shell
