#include "shell/window_builder.h"

namespace sorn::shell {

WebviewBuilder WebviewBuilder::from_config(const WindowEntry& entry) {
  WebviewBuilder builder;
  builder.entry_ = entry;
  return builder;
}

WebviewBuilder& WebviewBuilder::on_new_window(NewWindowHandler handler) {
  new_window_handler_ = std::move(handler);
  return *this;
}

Result<WindowBuilder> WindowBuilder::from_config(const ApplicationHandle& app,
                                                 const WindowEntry& entry) {
  if (app.core().has_window(entry.label)) {
    return make_error("a window with the label `" + entry.label + "` already exists");
  }
  return WindowBuilder(app, entry);
}

Result<WindowHandle> WindowBuilder::build(WebviewBuilder webview) && {
  return app_.core().create_window(entry_, webview.entry_, std::move(webview.new_window_handler_));
}

}  // namespace sorn::shell
