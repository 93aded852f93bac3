#pragma once
// A window without a platform: records what is emitted through it.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/application.h"
#include "shell/window_handle.h"

namespace sorn::test {

using namespace std::chrono_literals;

struct Emitted {
  std::string event;
  nlohmann::json payload;
};

// A window that records what is emitted through it and can refuse emits.
class RecordingWindow : public shell::WindowCore {
 public:
  explicit RecordingWindow(std::string emit_error = {}, std::string label = "main",
                           std::shared_ptr<shell::ApplicationCore> app = nullptr)
      : label_(std::move(label)), emit_error_(std::move(emit_error)), app_(std::move(app)) {}

  const std::string& label() const override { return label_; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    emitted_.push_back({std::string(event), payload});
    changed_.notify_all();
    if (!emit_error_.empty()) return make_error(emit_error_);
    return {};
  }
  Result<shell::EventId> listen(std::string_view, shell::EventListener) override { return 1u; }
  Result<void> eval(std::string) override { return {}; }
  Result<void> set_theme(shell::Theme) override { return {}; }
  Result<void> set_icon(shell::Icon) override { return {}; }
  Result<shell::NativeWindow> native_window() override { return shell::NativeWindow{shell::X11Window{}}; }
  std::optional<shell::ApplicationHandle> app_handle() override {
    if (!app_) return std::nullopt;
    return shell::ApplicationHandle(app_);
  }

  std::vector<Emitted> emitted() {
    std::lock_guard lock(mutex_);
    return emitted_;
  }
  // Waits until at least `count` emits have been recorded.
  bool wait_for_emits(size_t count, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return emitted_.size() >= count; });
  }

 private:
  std::string label_;
  std::string emit_error_;
  std::shared_ptr<shell::ApplicationCore> app_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Emitted> emitted_;
};

}  // namespace sorn::test
