#pragma once
// A running application and windows without a platform: records what the
// program asks of them.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shell/application.h"
#include "shell/window_handle.h"

namespace sorn::test {

class FakeAppCore final : public shell::ApplicationCore {
 public:
  shell::AppContext app_context;
  shell::StateRegistry registry;
  std::vector<std::string> created_labels;

  const shell::AppContext& context() const override { return app_context; }
  shell::StateRegistry& states() override { return registry; }
  bool has_window(std::string_view label) const override {
    for (const auto& l : created_labels) {
      if (l == label) return true;
    }
    return false;
  }
  Result<shell::WindowHandle> create_window(const shell::WindowEntry& window,
                                            const shell::WindowEntry&,
                                            shell::NewWindowHandler) override;
};

class FakeWindowCore final : public shell::WindowCore {
 public:
  explicit FakeWindowCore(std::string label, std::shared_ptr<FakeAppCore> app = nullptr)
      : label_(std::move(label)), app_(std::move(app)) {}

  struct Emitted {
    std::string event;
    nlohmann::json payload;
  };

  const std::string& label() const override { return label_; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex);
    emitted.push_back({std::string(event), payload});
    return {};
  }
  Result<shell::EventId> listen(std::string_view event, shell::EventListener) override {
    std::lock_guard lock(mutex);
    listened.emplace_back(event);
    return static_cast<shell::EventId>(listened.size());
  }
  Result<void> eval(std::string script) override {
    std::lock_guard lock(mutex);
    scripts.push_back(std::move(script));
    return {};
  }
  Result<void> set_theme(shell::Theme) override { return {}; }
  Result<void> set_icon(shell::Icon) override { return {}; }
  Result<shell::NativeWindow> native_window() override { return make_error("no native window"); }
  shell::ApplicationHandle app_handle() override { return shell::ApplicationHandle(app_); }

  std::mutex mutex;
  std::vector<Emitted> emitted;
  std::vector<std::string> listened;
  std::vector<std::string> scripts;

 private:
  std::string label_;
  std::shared_ptr<FakeAppCore> app_;
};

inline Result<shell::WindowHandle> FakeAppCore::create_window(const shell::WindowEntry& window,
                                                              const shell::WindowEntry&,
                                                              shell::NewWindowHandler) {
  created_labels.push_back(window.label);
  return shell::WindowHandle(std::make_shared<FakeWindowCore>(window.label));
}

}  // namespace sorn::test
