#include <atomic>

#include "shell/command.h"

namespace sorn::shell {

struct CommandReply::State {
  std::function<void(std::string)> send;
  std::atomic<bool> answered{false};
};

CommandReply::CommandReply(std::function<void(std::string envelope)> send)
    : state_(std::make_shared<State>()) {
  state_->send = std::move(send);
}

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void CommandReply::resolve(const nlohmann::json& value) const {
  if (state_->answered.exchange(true)) return;
  state_->send(to_json_text(nlohmann::json{{"ok", value}}));
}

void CommandReply::reject(const std::string& message) const {
  if (state_->answered.exchange(true)) return;
  state_->send(to_json_text(nlohmann::json{{"err", message}}));
}

bool CommandReply::answered() const { return state_->answered.load(); }

}  // namespace sorn::shell
