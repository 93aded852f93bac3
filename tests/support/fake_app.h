#pragma once
// A running application without a platform.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/application.h"
#include "support/recording_window.h"

namespace sorn::test {

class FakeAppCore final : public shell::ApplicationCore,
                          public std::enable_shared_from_this<FakeAppCore> {
 public:
  shell::AppContext app_context;
  shell::StateRegistry registry;
  std::vector<std::string> created_labels;
  // The window that create_window made last, which knows this application.
  std::shared_ptr<RecordingWindow> last_window;

  const shell::AppContext& context() const override { return app_context; }
  shell::StateRegistry& states() override { return registry; }
  bool has_window(std::string_view label) const override {
    for (const auto& l : created_labels) {
      if (l == label) return true;
    }
    return false;
  }
  std::vector<std::string> window_labels() const override { return created_labels; }
  Result<shell::DisplayState> display_state() override { return display; }
  Result<shell::WindowHandle> create_window(const shell::WindowEntry& window,
                                            const shell::WindowEntry&,
                                            shell::NewWindowHandler) override {
    created_labels.push_back(window.label);
    last_window = std::make_shared<RecordingWindow>("", window.label, shared_from_this());
    return shell::WindowHandle(last_window);
  }
  Result<void> open_with_default_handler(const std::string& url) override {
    opened_urls.push_back(url);
    return {};
  }
  void open_page_interface_to(const shell::Url& url) override {
    interface_origins.push_back(shell::serialize_url(url));
  }

  Result<shell::DisplayState> display = shell::DisplayState{};
  // The dialog double: records each request, then hands it to
  // `file_dialog`, which answers as the test wants (by default it drops the
  // answer uncalled, as a dialog that cannot be shown does).
  void show_file_dialog(shell::FileDialogRequest request, shell::FileDialogAnswer answer) override {
    {
      std::lock_guard lock(dialog_mutex);
      dialog_requests.push_back(request);
    }
    if (file_dialog) file_dialog(std::move(request), std::move(answer));
  }
  std::vector<shell::FileDialogRequest> file_dialog_requests() {
    std::lock_guard lock(dialog_mutex);
    return dialog_requests;
  }
  std::function<void(shell::FileDialogRequest, shell::FileDialogAnswer)> file_dialog;

  std::vector<std::string> opened_urls;
  std::vector<std::string> interface_origins;

 private:
  std::mutex dialog_mutex;
  std::vector<shell::FileDialogRequest> dialog_requests;
};

}  // namespace sorn::test
