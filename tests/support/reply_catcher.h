#pragma once
// Catches the one answer of a command, from whichever thread it comes.

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/command.h"

namespace sorn::test {

class ReplyCatcher {
 public:
  ReplyCatcher()
      : promise_(std::make_shared<std::promise<std::string>>()),
        future_(promise_->get_future()),
        reply_([promise = promise_](std::string envelope) { promise->set_value(std::move(envelope)); }) {}

  const shell::CommandReply& reply() const { return reply_; }

  // The answer envelope, {"ok": ...} or {"err": "..."}; nothing when none
  // came within `limit`.
  std::optional<nlohmann::json> wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    if (!envelope_) {
      if (future_.wait_for(limit) != std::future_status::ready) return std::nullopt;
      envelope_ = nlohmann::json::parse(future_.get());
    }
    return envelope_;
  }
  bool answered_within(std::chrono::milliseconds limit) {
    return future_.wait_for(limit) == std::future_status::ready;
  }

 private:
  std::shared_ptr<std::promise<std::string>> promise_;
  std::future<std::string> future_;
  shell::CommandReply reply_;
  std::optional<nlohmann::json> envelope_;
};

inline nlohmann::json ok(const nlohmann::json& value) { return nlohmann::json{{"ok", value}}; }
inline nlohmann::json err(const std::string& text) { return nlohmann::json{{"err", text}}; }

}  // namespace sorn::test
