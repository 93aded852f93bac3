#pragma once
// A window without a platform: records, in order, every call made through it,
// and answers or refuses each call as its answers say.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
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

struct Evaluated {
  std::string script;
  std::chrono::steady_clock::time_point at;
};

// What a RecordingWindow answers. Set before the window is handed out.
struct WindowAnswers {
  std::string emit_error;
  std::string eval_error;
  std::string theme_error;
  std::string icon_error;
  Result<shell::NativeWindow> native = shell::NativeWindow{shell::X11Window{}};
  Result<shell::WindowState> state = shell::WindowState{};
  Result<shell::WebviewState> webview = shell::WebviewState{};
  std::string toggle_maximize_error;
  std::string toggle_devtools_error;
};

class RecordingWindow : public shell::WindowCore {
 public:
  explicit RecordingWindow(std::string emit_error = {}, std::string label = "main",
                           std::shared_ptr<shell::ApplicationCore> app = nullptr)
      : label_(std::move(label)), app_(std::move(app)) {
    answers.emit_error = std::move(emit_error);
  }

  WindowAnswers answers;

  const std::string& label() const override { return label_; }
  Result<void> emit(std::string_view event, const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    emitted_.push_back({std::string(event), payload});
    note_locked("emit " + std::string(event));
    return answer(answers.emit_error);
  }
  Result<shell::EventId> listen(std::string_view event, shell::EventListener listener) override {
    std::lock_guard lock(mutex_);
    listeners_.emplace(std::string(event), std::move(listener));
    note_locked("listen " + std::string(event));
    return static_cast<shell::EventId>(listeners_.size());
  }
  Result<void> eval(std::string script) override {
    std::lock_guard lock(mutex_);
    evaluated_.push_back({std::move(script), std::chrono::steady_clock::now()});
    note_locked("eval");
    return answer(answers.eval_error);
  }
  Result<void> set_theme(shell::Theme theme) override {
    std::lock_guard lock(mutex_);
    note_locked(theme == shell::Theme::Light ? "set_theme light" : "set_theme dark");
    return answer(answers.theme_error);
  }
  Result<void> set_icon(shell::Icon icon) override {
    std::lock_guard lock(mutex_);
    note_locked("set_icon");
    icons_.push_back(std::move(icon));
    return answer(answers.icon_error);
  }
  Result<shell::NativeWindow> native_window() override {
    std::lock_guard lock(mutex_);
    note_locked("native_window");
    return answers.native;
  }
  Result<shell::WindowState> state() override {
    std::lock_guard lock(mutex_);
    note_locked("state");
    return answers.state;
  }
  Result<shell::WebviewState> webview_state() override {
    std::lock_guard lock(mutex_);
    note_locked("webview_state");
    return answers.webview;
  }
  Result<void> toggle_maximize() override {
    std::lock_guard lock(mutex_);
    note_locked("toggle_maximize");
    return answer(answers.toggle_maximize_error);
  }
  Result<void> toggle_devtools() override {
    std::lock_guard lock(mutex_);
    note_locked("toggle_devtools");
    return answer(answers.toggle_devtools_error);
  }
  std::optional<shell::ApplicationHandle> app_handle() override {
    auto app = app_.lock();
    if (!app) return std::nullopt;
    return shell::ApplicationHandle(std::move(app));
  }

  // Adds an entry of the test's own (a thread start, say) to the calls.
  void note(const std::string& entry) {
    std::lock_guard lock(mutex_);
    note_locked(entry);
  }

  std::vector<std::string> calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<Emitted> emitted() {
    std::lock_guard lock(mutex_);
    return emitted_;
  }
  std::vector<Evaluated> evaluated() {
    std::lock_guard lock(mutex_);
    return evaluated_;
  }
  std::vector<shell::Icon> icons() {
    std::lock_guard lock(mutex_);
    return icons_;
  }
  // Drops every listener, as a closed window does: a listener that holds
  // the window's handle would otherwise keep the window alive.
  void drop_listeners() {
    std::lock_guard lock(mutex_);
    listeners_.clear();
  }

  // The listener registered for `event`, if any.
  std::optional<shell::EventListener> listener(const std::string& event) {
    std::lock_guard lock(mutex_);
    auto found = listeners_.find(event);
    if (found == listeners_.end()) return std::nullopt;
    return found->second;
  }

  // Waits until at least `count` emits have been recorded.
  bool wait_for_emits(size_t count, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return emitted_.size() >= count; });
  }
  // Waits until at least `count` calls have been recorded.
  bool wait_for_calls(size_t count, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return calls_.size() >= count; });
  }

 private:
  static Result<void> answer(const std::string& error) {
    if (!error.empty()) return make_error(error);
    return {};
  }
  void note_locked(std::string entry) {
    calls_.push_back(std::move(entry));
    changed_.notify_all();
  }

  std::string label_;
  // Held weakly, as a real window holds its application: the application
  // owns its windows.
  std::weak_ptr<shell::ApplicationCore> app_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::vector<Emitted> emitted_;
  std::vector<Evaluated> evaluated_;
  std::vector<shell::Icon> icons_;
  std::multimap<std::string, shell::EventListener> listeners_;
};

}  // namespace sorn::test
